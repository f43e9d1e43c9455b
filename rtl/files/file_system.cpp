#include "rtl/files/file_system.h"

#include <vector>

namespace rtl {

Text ExpandFileName(TextView name, TextView current_directory) {
  if (name.empty()) return Text();
  Text path;
  if (name.front() != u'/') {
    path = Text(current_directory);
    path += u'/';
  }
  path += name;

  std::vector<TextView> segments;
  const TextView all(path);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(u'/', start);
    if (end == TextView::npos) end = all.size();
    const TextView segment = all.substr(start, end - start);
    if (segment == u"..") {
      if (!segments.empty()) segments.pop_back();  // at the root, ".." stays at the root
    } else if (!segment.empty() && segment != u".") {
      segments.push_back(segment);
    }
    start = end + 1;
  }

  Text full;
  for (TextView segment : segments) {
    full += u'/';
    full += segment;
  }
  // A trailing separator is kept, as the platform's full-path function keeps it: "dir/"
  // names the directory, not a file called "dir".
  if (full.empty() || name.back() == u'/') full += u'/';
  return full;
}

}  // namespace rtl

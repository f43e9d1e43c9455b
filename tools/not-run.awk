# Reads ctest's JUnit report (ctest --output-junit FILE) and prints, for each test that did
# not run, its name and its reason: the message of a GoogleTest skip, or else what the test
# wrote before it ended with its skip status (tests/console_test.sh: "... skipped").
# Prints nothing when every test ran.
function unescape(s) {
  gsub(/&lt;/, "<", s)
  gsub(/&gt;/, ">", s)
  gsub(/&quot;/, "\"", s)
  gsub(/&apos;/, "'", s)
  gsub(/&#10;/, " ", s)
  gsub(/&amp;/, "\\&", s)
  return s
}
function report(   reason) {
  if (!not_run) return
  reason = skip_message != "" ? skip_message : output
  if (!shown++) print "Why they did not run:"
  print "\t" name ": " (reason != "" ? reason : "(no reason given)")
  not_run = 0
}
/<testcase / {
  report()
  not_run = /status="notrun"/
  name = ""
  if (match($0, /name="[^"]*"/)) name = unescape(substr($0, RSTART + 6, RLENGTH - 7))
  output = skip_message = ""
  in_output = in_skip = 0
  next
}
not_run && /<system-out>/ {
  in_output = 1
  sub(/.*<system-out>/, "")
}
not_run && in_output {
  line = $0
  last = sub(/<\/system-out>.*/, "", line)
  line = unescape(line)
  if (line ~ /^\[  SKIPPED \]/) {
    in_skip = 0
  } else if (in_skip) {
    skip_message = skip_message (skip_message == "" ? "" : " ") line
  } else if (line ~ /: Skipped$/) {
    in_skip = 1
  } else if (line != "") {
    output = output (output == "" ? "" : " ") line
  }
  if (last) in_output = 0
}
END { report() }

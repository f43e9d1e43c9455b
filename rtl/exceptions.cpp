/*
 * Builds the messages of the error classes and passes them to the base constructor, which also
 * prepares the UTF-8 bytes for what(). IoErrorMessage turns a result code into words; the two file
 * errors append these to a sentence naming the file.
 */
#include "rtl/exceptions.h"

#include "rtl/format.h"

namespace rtl {

// what_ is built from the members, not the moved-from parameters, so it must stay declared after
// class_name_ and message_.
Exception::Exception(Text class_name, Text message)
    : class_name_(std::move(class_name)),
      message_(std::move(message)),
      what_(TextToUtf8(class_name_) + ": " + TextToUtf8(message_)) {}

Text IoErrorMessage(int code) {
  switch (code) {
    case 2: return u"Datei nicht gefunden";
    case 3: return u"Ungültiger Dateiname";
    case 4: return u"Zu viele geöffnete Dateien";
    case 5: return u"Dateizugriff verweigert";
    case 100: return u"Versuch hinter dem Dateiende zu lesen";
    case 101: return u"Zu wenig Speicherplatz";
    case 106: return u"Ungültige numerische Eingabe";
    // Code 32, for example, has no case and gives "E/A-Fehler 32".
    default: return Format(u"E/A-Fehler %d", {code});
  }
}

EInOutError::EInOutError(int code)
    : Exception(u"EInOutError", IoErrorMessage(code)), code_(code) {}

EOutOfMemory::EOutOfMemory() : Exception(u"EOutOfMemory", u"Zu wenig Arbeitsspeicher") {}

EFOpenError::EFOpenError(TextView file_name, int code)
    : Exception(u"EFOpenError", Format(u"Datei \"%s\" kann nicht geöffnet werden. %s",
                                       {Text(file_name), IoErrorMessage(code)})) {}

EFCreateError::EFCreateError(TextView file_name, int code)
    : Exception(u"EFCreateError", Format(u"Datei \"%s\" kann nicht erstellt werden. %s",
                                         {Text(file_name), IoErrorMessage(code)})) {}

EEncodingError::EEncodingError(Text message)
    : Exception(u"EEncodingError", std::move(message)) {}

}  // namespace rtl

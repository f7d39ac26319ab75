#pragma once
// Small helpers shared by several windows: the executable's directory, the
// file chooser, UTF-8 to window text, and the embedded PNG images.
// Paths are byte strings limited to 259 bytes, as the path buffers they feed.

#include <QImage>
#include <QString>

#include <string>

namespace tavik {

class UserDialogs;

constexpr std::size_t kMaxPathBytes = 259;

// The directory part of an executable's full path, without the trailing
// separator; '\\' and '/' both separate, whichever comes last counts. False
// (directory emptied) when the last separator is at position 0 or 1, absent,
// or the directory would not fit the path limit.
bool GetExeDirectory(const std::string& exePath, std::string& directory);

// Runs the open-file chooser pre-filled with initialName (cut to the path limit;
// may be null). True with the chosen path in output; on cancel, or a chosen path
// beyond the path limit, false with output untouched.
bool ChooseFile(UserDialogs& dialogs, std::string& output, const char* initialName);

// UTF-8 bytes to window text; null or empty text gives the null QString.
// Invalid sequences show as U+FFFD.
QString Utf8ToWide(const char* text);

// Registers the embedded images (":/png/<id>.png", ":/icon/128.png",
// ":/cursor/pen.png"); call before loading one by its path. Idempotent.
void EnsureEmbeddedResources();

// The embedded PNG image with this id (":/png/<id>.png"); a null image when none.
QImage LoadPngResource(int id);

} // namespace tavik

#pragma once
// The language file: an XML document whose root (any name) holds sections, each
// holding keys whose text replaces a built-in label. Read once at start-up on the
// GUI thread; each window then selects its section and looks up its keys.
//
// Use pattern in every window:
//   if (lang.IsLoaded() && lang.SelectSection("WorkView")) {
//       if (const char* text = lang.LookupText("tip")) label->setText(Utf8ToWide(text));
//   }
// A found key with no text yields "" (an empty label); a missing key yields null
// (keep the built-in text).

#include <tinyxml2.h>

#include <array>
#include <memory>
#include <string>

namespace tavik {

class LanguageFile {
public:
    // Files above this size are not read at all (a real one is a few kilobytes).
    static constexpr std::size_t kMaxFileBytes = 1 << 20;
    // A key's text longer than this many bytes counts as empty.
    static constexpr std::size_t kMaxTextBytes = 511;

    LanguageFile();
    ~LanguageFile();
    LanguageFile(const LanguageFile&) = delete;
    LanguageFile& operator=(const LanguageFile&) = delete;

    // True when the file parsed and has a root element. A missing, oversized,
    // unreadable or malformed file (including documents with a document type
    // declaration), and anything but a regular file, leaves nothing loaded.
    // Ill-formed UTF-8 reads as U+FFFD where it stands.
    bool LoadLanguageFile(const std::string& path);
    // The same from bytes already in memory.
    bool LoadLanguageText(const std::string& bytes);

    bool IsLoaded() const { return root_ != nullptr; }

    // The root's first child element of that name becomes the current section.
    // Returns null (current section unchanged) when missing or nothing is loaded.
    const tinyxml2::XMLElement* SelectSection(const char* name);

    // The current section's first key of that name: its text (first child node,
    // when that is text, at most kMaxTextBytes bytes) or "". Null when the name
    // is null, nothing is loaded or the key is missing. Valid until the next lookup.
    const char* LookupText(const char* name);

private:
    void Unload();

    std::unique_ptr<tinyxml2::XMLDocument> document_;
    const tinyxml2::XMLElement* root_ = nullptr;
    const tinyxml2::XMLElement* section_ = nullptr;
    std::array<char, kMaxTextBytes + 1> result_ {};
};

} // namespace tavik

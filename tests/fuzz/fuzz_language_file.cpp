// Fuzzes the language-file loader and lookups with arbitrary documents.
#include "ui/LanguageFile.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tavik::LanguageFile lang;
    // The input has no terminating zero, so its size is passed along; zero bytes inside it reach
    // the loader too.
    if (!lang.LoadLanguageText(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    for (const char* section : { "MainDlg", "Menu", "WorkView", "StatePanel", "ToolBar" }) {
        if (!lang.SelectSection(section))
            continue;
        for (const char* key : { "title", "tip", "1", "Line1", "K1" }) {
            // Null is an accepted answer for a key without text; a text that is found must keep to
            // the limit in bytes.
            const char* text = lang.LookupText(key);
            if (text && std::strlen(text) > tavik::LanguageFile::kMaxTextBytes)
                std::abort();
        }
    }
    return 0;
}

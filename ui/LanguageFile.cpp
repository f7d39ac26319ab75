#include "LanguageFile.h"

#include "Utf8.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace tavik {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

// tinyxml2 does not expand declared entities, but a document type declaration
// has no place in a language file, so one marks the file as malformed.
bool HasDocumentTypeDeclaration(const tinyxml2::XMLDocument& document)
{
    for (const tinyxml2::XMLNode* node = document.FirstChild(); node != nullptr; node = node->NextSibling()) {
        if (node->ToUnknown() != nullptr && std::strncmp(node->Value(), "DOCTYPE", 7) == 0)
            return true;
    }
    return false;
}

} // namespace

LanguageFile::LanguageFile() = default;
LanguageFile::~LanguageFile() = default;

void LanguageFile::Unload()
{
    section_ = nullptr;
    root_ = nullptr;
    document_.reset();
}

bool LanguageFile::LoadLanguageFile(const std::string& path)
{
    Unload();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileBytes)
        return false;
    in.seekg(0, std::ios::beg);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !in.read(bytes.data(), size))
        return false;
    return LoadLanguageText(bytes);
}

bool LanguageFile::LoadLanguageText(const std::string& bytes)
{
    Unload();
    if (bytes.size() > kMaxFileBytes)
        return false;
    std::string_view body(bytes);
    if (body.starts_with(kUtf8Bom))
        body.remove_prefix(3);
    if (!IsValidUtf8(body))
        return false;

    // The parser's depth limit turns deep nesting into a parse error, so neither
    // parsing nor destroying the document recurses without bound.
    auto document = std::make_unique<tinyxml2::XMLDocument>();
    if (document->Parse(body.data(), body.size()) != tinyxml2::XML_SUCCESS)
        return false;
    if (HasDocumentTypeDeclaration(*document))
        return false;
    const tinyxml2::XMLElement* root = document->FirstChildElement();
    if (root == nullptr)
        return false;

    document_ = std::move(document);
    root_ = root;
    section_ = root;
    return true;
}

const tinyxml2::XMLElement* LanguageFile::SelectSection(const char* name)
{
    if (root_ == nullptr || name == nullptr)
        return nullptr;
    const tinyxml2::XMLElement* section = root_->FirstChildElement(name);
    if (section != nullptr)
        section_ = section;
    return section;
}

const char* LanguageFile::LookupText(const char* name)
{
    if (name == nullptr || root_ == nullptr || section_ == nullptr)
        return nullptr;
    const tinyxml2::XMLElement* key = section_->FirstChildElement(name);
    if (key == nullptr)
        return nullptr;

    result_.fill('\0');
    const tinyxml2::XMLNode* first = key->FirstChild();
    const tinyxml2::XMLText* text = first != nullptr ? first->ToText() : nullptr;
    if (text != nullptr && text->Value() != nullptr) {
        const std::size_t length = std::strlen(text->Value());
        if (length <= kMaxTextBytes)
            std::memcpy(result_.data(), text->Value(), length);
    }
    return result_.data();
}

} // namespace tavik

#include "ui/LanguageFile.h"

#include "ui/Utf8.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Owns a descriptor for the length of one read.
class ReadDescriptor {
public:
    explicit ReadDescriptor(const std::string& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
    }
    ~ReadDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ReadDescriptor(const ReadDescriptor&) = delete;
    ReadDescriptor& operator=(const ReadDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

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
    // Opened without blocking, so a FIFO or device under the file's name cannot
    // hold start-up; only a regular file is read.
    const ReadDescriptor in(path);
    struct stat info { };
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes)
        return false;
    // Read one byte more than the limit, so a file that grew meanwhile is still caught.
    std::string bytes(kMaxFileBytes + 1, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(in.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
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
    // An ill-formed sequence spoils only the text that holds it.
    std::string repaired;
    if (!IsValidUtf8(body)) {
        repaired = ReplaceInvalidUtf8(body);
        body = repaired;
    }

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

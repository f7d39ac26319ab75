#include "ui/SupportHelpers.h"

#include "ui/UserDialogs.h"

#include <algorithm>
#include <cstring>

// The images are compiled into the static GUI library; referencing the
// resource initialiser keeps the linker from dropping them.
static void InitEmbeddedResources()
{
    Q_INIT_RESOURCE(tavik);
}

namespace tavik {

void EnsureEmbeddedResources()
{
    static const bool once = (InitEmbeddedResources(), true);
    (void)once;
}

bool GetExeDirectory(const std::string& exePath, std::string& directory)
{
    directory.clear();
    const std::size_t backslash = exePath.rfind('\\');
    const std::size_t slash = exePath.rfind('/');
    const long long d = std::max(backslash == std::string::npos ? -1LL : static_cast<long long>(backslash),
        slash == std::string::npos ? -1LL : static_cast<long long>(slash));
    if (d <= 1 || static_cast<std::size_t>(d) > kMaxPathBytes)
        return false;
    directory = exePath.substr(0, static_cast<std::size_t>(d));
    return true;
}

bool ChooseFile(UserDialogs& dialogs, std::string& output, const char* initialName)
{
    std::string initial;
    if (initialName != nullptr)
        initial.assign(initialName, strnlen(initialName, kMaxPathBytes));
    const auto chosen = dialogs.ChooseFileName(QString::fromUtf8(initial));
    if (!chosen)
        return false;
    const QByteArray path = chosen->toUtf8();
    // A longer path would not fit the chooser's buffer; never hand back a cut one.
    if (static_cast<std::size_t>(path.size()) > kMaxPathBytes)
        return false;
    output.assign(path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

QString Utf8ToWide(const char* text)
{
    if (text == nullptr || *text == '\0')
        return {};
    return QString::fromUtf8(text);
}

QImage LoadPngResource(int id)
{
    EnsureEmbeddedResources();
    QImage image;
    if (!image.load(QStringLiteral(":/png/%1.png").arg(id), "PNG"))
        return {};
    return image;
}

} // namespace tavik

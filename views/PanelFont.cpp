#include "views/PanelFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace tavik {

QString ChooseCjkFamily(const QString& preferred)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(preferred))
        return preferred;
    // Same look first: the face's English name, then common Linux CJK sans faces.
    for (const char* name : { "Microsoft YaHei", "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Micro Hei",
             "WenQuanYi Zen Hei", "Droid Sans Fallback" }) {
        if (installed.contains(QString::fromLatin1(name)))
            return QString::fromLatin1(name);
    }
    for (const QString& family : installed) {
        if (QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
            return family;
    }
    return preferred; // nothing better: let the font matcher substitute
}

QFont PanelFont()
{
    QFont font(ChooseCjkFamily(QStringLiteral("微软雅黑")));
    font.setPointSize(10);
    return font;
}

} // namespace tavik

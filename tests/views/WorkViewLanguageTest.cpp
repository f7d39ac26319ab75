// The language file's "WorkView" section replaces the labels it names.
#include "ui/LanguageFile.h"
#include "views/CMainWorkViewDlg.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace tavik::test {
namespace {

TEST(WorkViewLanguage, SectionKeysReplaceLabelsAndMissingKeysKeepTemplateTexts)
{
    LanguageFile language;
    // The Menu section holds a tip as well, so the hint text also proves that the lookup stays
    // inside WorkView. The escaped bytes are the UTF-8 form of the hint expected below.
    ASSERT_TRUE(language.LoadLanguageText("<lang><Menu><tip>wrong section</tip></Menu>"
                                          "<WorkView><tip>\xE6\x8F\x90\xE7\xA4\xBA</tip><now_pre/>"
                                          "<max_pre>Max P</max_pre></WorkView></lang>"));
    // The view is given a pointer, so the language object is declared first and is destroyed after
    // it.
    CMainWorkViewDlg view(nullptr, &language);
    EXPECT_EQ(view.Control(IDC_HINT)->text(), QString::fromUtf8("提示"));
    EXPECT_EQ(view.Control(IDC_PRESSURE_LABEL)->text(), QString()) << "an empty key gives an empty label";
    EXPECT_EQ(view.Control(IDC_MAX_PRESSURE_LABEL)->text(), QStringLiteral("Max P"));
    // The section has no key for this label, so the built-in text stays.
    EXPECT_EQ(view.Control(IDC_DEVICE_LABEL)->text(), QStringLiteral("Device"));
}

} // namespace
} // namespace tavik::test

#include "tavro/widgets/qttranslations.h"

#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

using namespace tavro;

namespace {

TEST(QtTranslations, StandardButtonsSpeakChinese)
{
    if (!QFileInfo::exists(QtTranslationsFolder() + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's Chinese translation qtbase_zh_CN.qm is not installed in " << QtTranslationsFolder().toStdString()
                     << " (Debian package qt6-translations-l10n; scripts/install-deps.sh installs it)";
    ASSERT_TRUE(InstallQtTranslations());
    EXPECT_TRUE(InstallQtTranslations());   // once is enough; a second call changes nothing

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));

    QMessageBox question(QMessageBox::Question, QStringLiteral("提示"), QStringLiteral("确实要退出系统吗？"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_TRUE(question.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(question.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));

    // The file dialogs' type of a folder, which Qt's translation lacks, and a text it has.
    const QAbstractFileIconProvider types;
    EXPECT_EQ(types.type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "New Folder"), QStringLiteral("新建文件夹"));
}

// The categories Qt's file dialogs format by are put into Chinese; a session-wide LC_ALL, which
// would override them, is cleared and kept as LANG for the character set.
TEST(QtTranslations, ChineseLocaleSettingsLeaveTheCharacterSetToTheSession)
{
    const QList<QPair<QByteArray, QByteArray>> chinese = {{"LC_MESSAGES", "zh_CN.UTF-8"}, {"LC_NUMERIC", "zh_CN.UTF-8"}, {"LC_TIME", "zh_CN.UTF-8"}};
    const struct {
        const char *lcAll;
        bool clearAll;
        QList<QPair<QByteArray, QByteArray>> set;
    } cases[] = {{"", false, chinese}, {"en_US.UTF-8", true, QList<QPair<QByteArray, QByteArray>>{{"LANG", "en_US.UTF-8"}} + chinese}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lcAll);
        const LocaleSettings s = ChineseLocaleSettings(QByteArray(c.lcAll));
        EXPECT_EQ(s.clearAll, c.clearAll);
        EXPECT_EQ(s.set, c.set);
    }
}

} // namespace

#include "ui/frmHelp.h"

#include "core/Module1.h"
#include "ui/FitToTexts.h"
#include "ui/HelpPages.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

using namespace Module1;
using Texts::px;

frmHelp::frmHelp(QWidget* parent) : NoEscapeDialog(parent)
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Texts::applyProgramIcon(this);
    setWindowTitle(QStringLiteral("帮助 - 内容"));

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, 0, px(1395), px(4935));
    auto pageButton = [this](const char* name, const char* caption, int y) {
        auto* b = new QPushButton(QString::fromUtf8(caption), Picture1);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(0, px(y), px(1335), px(495));
        b->setAutoDefault(false);
        return b;
    };
    cmdHowtouse = pageButton("cmdHowtouse", "如何使用", 0);
    cmdVersion = pageButton("cmdVersion", "版本历史", 480);
    cmdFAQ = pageButton("cmdFAQ", "网友问题", 960);
    cmdThanks = pageButton("cmdThanks", "致谢", 1440);

    auto page = [this](const char* name, const QString& text, bool visible) {
        auto* t = new QTextEdit(this);
        t->setObjectName(QLatin1String(name));
        t->setGeometry(px(1440), 0, px(7695), px(4935));
        t->setReadOnly(true);
        t->setFont(Texts::songFont(10.5));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setPlainText(text);
        t->setVisible(visible);
        return t;
    };
    txtHowtouse = page("txtHowtouse", HelpPages::howToUseChinese(), false);
    txtHowToUseEng = page("txtHowToUseEng", HelpPages::howToUseEnglish(), true);
    txtVersion = page("txtVersion", HelpPages::versionHistory(), false);
    txtFAQ = page("txtFAQ", HelpPages::questions(), false);
    txtThanks = page("txtThanks", HelpPages::thanks(), false);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(8040), px(5040), px(1095), px(375));
    cmdOK->setDefault(true);
    lblDisclaimer = new QLabel(QStringLiteral("程序使用中如有建议或意见请联系作者:"), this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->move(px(120), px(5040) - 2);
    txtEmail = Texts::faceLine(this, "txtEmail", HelpPages::contactLine(),
                               QRect(px(120), px(5280), px(4335), px(270) + 2));

    connect(cmdHowtouse, &QPushButton::clicked, this, &frmHelp::showHowToUse);
    connect(cmdVersion, &QPushButton::clicked, this, [this] { showOnly(txtVersion); });
    connect(cmdFAQ, &QPushButton::clicked, this, [this] { showOnly(txtFAQ); });
    connect(cmdThanks, &QPushButton::clicked, this, [this] { showOnly(txtThanks); });
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    load();
    FitToTexts::growControls(this);
    Texts::fitToControls(this, 9195);
}

void frmHelp::load()
{
    const bool chinese = isChinese();
    if (!chinese && !isEnglish())
        return;
    const auto text = Texts::pick;
    setWindowTitle(text("帮助 - 内容", "Help - Content"));
    cmdHowtouse->setText(text("如何使用", "How to use"));
    cmdVersion->setText(text("版本历史", "Version"));
    cmdFAQ->setText(text("网友问题", "FAQ"));
    cmdThanks->setText(text("感谢", "Thanks"));
    lblDisclaimer->setText(text("程序使用中如有建议或意见请联系作者:",
                                "For any question or suggestion, pls contact me:"));
    lblDisclaimer->adjustSize();
    cmdOK->setText(text("确定", "OK"));
    txtHowtouse->setVisible(chinese);
    txtHowToUseEng->setVisible(!chinese);
}

void frmHelp::showOnly(QTextEdit* page)
{
    for (QTextEdit* p : {txtHowtouse, txtHowToUseEng, txtVersion, txtFAQ, txtThanks})
        p->setVisible(p == page);
}

void frmHelp::showHowToUse() { showOnly(isEnglish() ? txtHowToUseEng : txtHowtouse); }

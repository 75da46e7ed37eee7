#include "ui/frmAbout.h"

#include "Version.h"
#include "core/Module1.h"
#include "ui/FitToTexts.h"
#include "ui/HelpPages.h"
#include "ui/Pictures.h"
#include "ui/Texts.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Module1;
using Texts::px;

namespace {

QLabel* picture(QWidget* parent, const char* name, const QImage& image, int x, int y)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setPixmap(QPixmap::fromImage(image));
    label->move(px(x), px(y));
    label->adjustSize();
    return label;
}

QString versionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(Version::kMajor)
        .arg(Version::kMinor)
        .arg(Version::kRevision);
}

} // namespace

frmAbout::frmAbout(QWidget* parent) : NoEscapeDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    Texts::applyProgramIcon(this);
    setWindowTitle(QStringLiteral("帮助 - 关于"));
    setFont(Texts::songFont(9));

    Image1 = picture(this, "Image1", Pictures::aboutPortrait(), 120, 120);
    Image2 = picture(this, "Image2", Pictures::aboutBanner(), 1440, 120);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->move(px(1560), px(1080));
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName(QStringLiteral("lblCopyright"));
    lblCopyright->move(px(3120), px(1080));
    txtAuthorAdd =
        Texts::faceLine(this, "txtAuthorAdd", {}, QRect(px(1560), px(1440), px(4335), px(255) + 2));
    txtAuthorAdd->setToolTip(QStringLiteral("https://pellisk.example.org"));
    for (int i = 0; i < 2; ++i) {
        Line1[i] = new QFrame(this);
        Line1[i]->setObjectName(QStringLiteral("Line1_%1").arg(i));
        Line1[i]->setFrameShape(QFrame::HLine);
        Line1[i]->setFrameShadow(QFrame::Sunken);
        Line1[i]->setGeometry(px(90), px(1845), px(5670), 3);
    }
    Line1[0]->hide(); // the sunken line draws both halves of the etched separator
    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(4560), px(1920), px(1166), px(375));
    cmdOK->setDefault(true);
    lblDisclaimer = new QLabel(QStringLiteral("程序使用中如有建议或意见请联系作者:"), this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->move(px(120), px(2040) - 2);
    txtEmail = Texts::faceLine(this, "txtEmail", HelpPages::contactLine(),
                               QRect(px(120), px(2280), px(4335), px(270) + 2));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    load();
    FitToTexts::growControls(this);
    Texts::fitToControls(this, 5880);
}

void frmAbout::load()
{
    const bool chinese = isChinese();
    if (!chinese && !isEnglish())
        return;
    const auto text = Texts::pick;
    setWindowTitle(text("帮助 - 关于", "Help - About"));
    lblVersion->setText(text("版本 ", "Version ") + versionText());
    lblCopyright->setText(text("版权所有 © 2026 Pellisk 开发者", "© 2026 the Pellisk developers"));
    txtAuthorAdd->setText(text("Pellisk 开源项目: 电镜颗粒粒径测量",
                               "The Pellisk project: particle sizes from micrographs"));
    txtAuthorAdd->setCursorPosition(0);
    lblDisclaimer->setText(text("程序使用中如有建议或意见请联系作者:",
                                "For any question or suggestion, pls contact me:"));
    cmdOK->setText(text("确定", "OK"));
    for (QLabel* l : {lblVersion, lblCopyright, lblDisclaimer})
        l->adjustSize();
}

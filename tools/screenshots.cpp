// Renders the main windows in both languages into PNG files for the README:
//   QT_QPA_PLATFORM=offscreen build/release/tools/pellisk_screenshots docs
// A synthetic micrograph is measured with real mouse events first; the Find particles dialog is
// shown on a synthetic micrograph of the bench's set, with its data bar.

#include "common/TestSupport.h"
#include "core/Module1.h"
#include "fixtures/SyntheticMicrographs.h"
#include "platform/Seams.h"
#include "surface/PictureSurface.h"
#include "ui/frmAbout.h"
#include "ui/frmCounting.h"
#include "ui/frmFind.h"
#include "ui/frmHelp.h"
#include "ui/frmMain.h"
#include "ui/frmPic.h"
#include "ui/frmReport.h"
#include "ui/frmSetMark.h"
#include "ui/frmSetScale.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

class Answers : public platform::Seams {
  public:
    QString file;
    platform::MessageAnswer message(QWidget*, platform::MessageIcon, platform::MessageButtons,
                                    const QString&, const QString&) override
    {
        return platform::MessageAnswer::Ok;
    }
    QString openFileName(QWidget*, const QString&, const QString&) override { return file; }
    QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    bool openInTextEditor(const QString&) override { return false; }
};

QImage micrograph()
{
    QImage image(560, 420, QImage::Format_RGB32);
    image.fill(QColor(182, 182, 176));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(42);
    for (int i = 0; i < 40; ++i) {
        const double r = 9 + random.bounded(14.0);
        const QPointF c(20 + random.bounded(520.0), 20 + random.bounded(340.0));
        QRadialGradient g(c, r);
        g.setColorAt(0, QColor(70, 70, 74));
        g.setColorAt(1, QColor(40, 40, 44));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r * (0.8 + random.bounded(0.3)));
    }
    p.fillRect(QRect(20, 392, 150, 6), Qt::white);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 372, 150, 18), Qt::AlignCenter, QStringLiteral("100 nm"));
    return image;
}

void save(QWidget* w, const QString& dir, const QString& name)
{
    w->show();
    QCoreApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name);
}

// Dark 30-pixel particles under an uneven light, with an instrument's data bar.
QImage findMicrograph()
{
    for (const Fixtures::MicrographRecipe& recipe : Fixtures::micrographSet(1024))
        if (recipe.name.contains(QLatin1String("30 px")) && recipe.dataBar)
            return Fixtures::makeMicrograph(recipe).image;
    return {};
}

// The Find particles dialog as it opens on `picture`, once its preview shows what it finds.
void saveFindDialog(frmMain& frame, const QString& picture, Answers& answers, const QString& dir,
                    const QString& name)
{
    answers.file = picture;
    frame.menuOpen->trigger();
    frmPic* image = frame.picWindow();
    // The data bar's scale bar is 170 pixels long: a ruler of that length, read as 100 nm.
    TestSupport::leftDrag(image->pic, QPoint(20, 20), QPoint(190, 20), 1);
    TestSupport::whenModal([](QWidget* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("txtRulerLen")),
                         QStringLiteral("100"));
        dialog->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    });
    frame.menuSetScale->trigger();
    TestSupport::whenModal([path = dir + QLatin1Char('/') + name](QWidget* modal) {
        auto* dialog = qobject_cast<frmFind*>(modal);
        if (!dialog)
            return;
        if (QTest::qWaitFor([dialog] { return dialog->upToDate(); }, 60000)) {
            QCoreApplication::processEvents();
            dialog->grab().save(path);
        }
        dialog->cmdCancel->click();
    });
    frame.menuFindParticles->trigger();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out);
    QTemporaryDir dir;
    Answers answers;
    platform::setSeams(&answers);
    answers.file = dir.filePath(QStringLiteral("micrograph.png"));
    micrograph().save(answers.file);
    const QString findPicture = dir.filePath(QStringLiteral("find.png"));
    findMicrograph().save(findPicture);

    for (const char* lang : {"Chi", "Eng"}) {
        Module1::resetToProgramStart();
        frmMain frame;
        frame.setExitHandler([] {});
        frame.resize(1000, 640);
        frame.setWindowState(Qt::WindowNoState);
        frame.show();
        if (QByteArray(lang) == "Eng")
            frame.menuEnglish->trigger();
        else
            frame.menuChinese->trigger();
        frame.menuOpen->trigger();
        frmPic* image = frame.picWindow();
        TestSupport::leftDrag(image->pic, QPoint(20, 395), QPoint(170, 395), 1);
        Module1::sngRulerLen = 100;
        Module1::strMode = Module1::kModeMeasure;
        frame.counting()->setSizeHeaderForScale();
        QRandomGenerator random(7);
        for (int i = 0; i < 14; ++i) {
            const QPoint from(40 + (i % 7) * 70, 60 + (i / 7) * 150);
            TestSupport::leftDrag(image->pic, from,
                                  from + QPoint(14 + random.bounded(16), 10 + random.bounded(12)),
                                  1);
        }
        frame.counting()->showNormal();
        frame.counting()->move(590, 10);
        const QString suffix =
            QByteArray(lang) == "Eng" ? QStringLiteral("-en.png") : QStringLiteral("-zh.png");
        save(&frame, out, QStringLiteral("frame") + suffix);
        frmSetScale scale(&frame);
        save(&scale, out, QStringLiteral("scale") + suffix);
        frmSetMark mark(&frame);
        save(&mark, out, QStringLiteral("mark") + suffix);
        frmHelp help(&frame);
        save(&help, out, QStringLiteral("help") + suffix);
        frmAbout about(&frame);
        save(&about, out, QStringLiteral("about") + suffix);
        frmReport report(&frame, frame.counting()->lstview);
        save(&report, out, QStringLiteral("report") + suffix);
    }
    // A frame of its own: a frame opens one picture in its life.
    for (const bool english : {false, true}) {
        Module1::resetToProgramStart();
        frmMain frame;
        frame.setExitHandler([] {});
        frame.resize(1000, 640);
        frame.show();
        (english ? frame.menuEnglish : frame.menuChinese)->trigger();
        saveFindDialog(frame, findPicture, answers, out,
                       english ? QStringLiteral("find-particles-en.png")
                               : QStringLiteral("find-particles-zh.png"));
    }
    platform::setSeams(nullptr);
    return 0;
}

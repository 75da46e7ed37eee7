#include "platform/ChineseFonts.h"

#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

// Chinese captions are drawn with real glyphs in every interface font, and on Windows they come
// from the fonts every Chinese Windows has, not from whatever Qt's own fallback reaches first.
class tst_ChineseFonts : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void captionsHaveGlyphs_data();
    void captionsHaveGlyphs();
};

void tst_ChineseFonts::initTestCase() { platform::useChineseFonts(); }

void tst_ChineseFonts::captionsHaveGlyphs_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("caption");
    const QString captions[] = {
        QStringLiteral("统计报告导出成*.txt文件"),
        QStringLiteral("最大粒径/um: 样本组距 柱状图已导出为"),
        QStringLiteral("文件导出时发生错误，或系统记事本程序Notepad.exe找不到。"),
        QStringLiteral("请查看<Vaskelin>安装目录下是否已经有文件导出."),
    };
    for (const char* widgetClass : {"QWidget", "QMenu", "QMessageBox", "QMdiSubWindowTitleBar"}) {
        for (int i = 0; i < 4; ++i)
            QTest::addRow("%s %d", widgetClass, i)
                << QApplication::font(widgetClass) << captions[i];
    }
}

void tst_ChineseFonts::captionsHaveGlyphs()
{
    QFETCH(QFont, font);
    QFETCH(QString, caption);
    QTextLayout layout(caption, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QString primary = QRawFont::fromFont(font).familyName();
    QStringList families;
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        QVERIFY(run.rawFont().isValid());
        families << run.rawFont().familyName();
        for (const quint32 glyph : run.glyphIndexes()) {
            QVERIFY2(glyph != 0, qPrintable(run.rawFont().familyName()));
            ++glyphs;
        }
    }
    QCOMPARE(glyphs, caption.size());
    const QStringList chinese = platform::chineseFontFamilies();
    if (!chinese.isEmpty()) {
        for (const QString& family : families)
            QVERIFY2(family == primary || chinese.contains(family),
                     qPrintable(family + " for " + primary));
    }
}

QTEST_MAIN(tst_ChineseFonts)
#include "tst_chinesefonts.moc"

#include "ui/ReportExport.h"

#include "core/Module1.h"
#include "platform/CodePage.h"
#include "platform/ListView.h"
#include "platform/PictureExport.h"
#include "platform/Seams.h"
#include "platform/WholeFile.h"
#include "stats/TextReport.h"
#include "ui/Texts.h"
#include "ui/frmReport.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>

using namespace Module1;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::seams;

namespace ReportExport {

namespace {

void showTextExportError(QWidget* parent)
{
    seams().message(parent, MessageIcon::Warning, MessageButtons::Ok, QStringLiteral("错误"),
                    QStringLiteral("文件导出时发生错误，或系统记事本程序Notepad.exe找不到。\r\n"
                                   "请查看<Vaskelin>安装目录下是否已经有文件导出."));
}

TextReportInput collect(frmReport* report, const platform::ListView* records)
{
    TextReportInput in;
    in.unit = strRulerUnit;
    in.countText = report->txtParticleNum->text();
    in.maxText = report->txtMax->text();
    in.minText = report->txtMin->text();
    in.meanText = report->txtMean->text();
    const int n = report->distribution().intPartCount;
    for (int k = 1; k <= n && k <= records->count(); ++k)
        in.particles << QStringList{records->text(k), records->subItem(k, 1)};
    const platform::ListView* table = report->lstView;
    for (int r = 1; r <= table->count(); ++r)
        in.groups << QStringList{table->text(r), table->subItem(r, 1), table->subItem(r, 2),
                                 table->subItem(r, 3)};
    return in;
}

// A chosen file's name as the user typed and saw it: Qt hands names over with "/", which on
// Windows stands where the user wrote "\".
QString shownPath(const QString& path) { return QDir::toNativeSeparators(path); }

} // namespace

void exportText(frmReport* report, const platform::ListView* records)
{
    const QString path =
        seams().saveFileName(report, Texts::pick("保存报告", "Save reports"),
                             Texts::pick("文本文件(*.txt)|*.txt", "Text file(*.txt)|*.txt"));
    if (path.isEmpty())
        return;
    const QByteArray text = platform::toSystemCodePage(buildTextReport(collect(report, records)));
    if (!platform::writeWholeFile(path, text)) {
        showTextExportError(report);
        return;
    }
    const auto answer = seams().message(
        report, MessageIcon::Question, MessageButtons::YesNo, Texts::prompt(),
        Texts::pick("所有报告已导出为 ", "All reports have been outputed as ") + shownPath(path) +
            QStringLiteral("\r\n") + Texts::pick("是否需要立刻查看?", "View now?"));
    if (answer == platform::MessageAnswer::Yes && !seams().openInTextEditor(path))
        showTextExportError(report);
}

void exportImage(QWidget* parent, const QImage& histogram)
{
    const QString path =
        seams().saveFileName(parent, Texts::pick("保存柱状图", "Save the column diagram"),
                             Texts::pick("BMP格式(*.bmp)|*.bmp|JPEG格式(*.jpg)|*.jpg",
                                         "BMP pattern(*.bmp)|*.bmp|JPEG pattern(*.jpg)|*.jpg"));
    if (path.isEmpty())
        return;
    if (!platform::savePicture(histogram, path)) {
        seams().message(parent, MessageIcon::Warning, MessageButtons::Ok, Texts::prompt(),
                        Texts::pick("柱状图导出失败, 请检查文件路径、写入权限和磁盘空间: ",
                                    "The column diagram could not be saved; please check the "
                                    "path, the write permission and the free disk space: ") +
                            shownPath(path));
        return;
    }
    seams().message(parent, MessageIcon::Information, MessageButtons::Ok, Texts::prompt(),
                    isEnglish() ? QStringLiteral("The column diagram has been outputed as ") +
                                      shownPath(path) + QStringLiteral(" .")
                                : QStringLiteral("柱状图已导出为 ") + shownPath(path));
}

} // namespace ReportExport

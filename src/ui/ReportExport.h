#pragma once

#include <QString>

class QImage;
class QWidget;
namespace platform {
class ListView;
}
class frmReport;

// The two exports of the report window; both ask for a name and do nothing on cancel.
namespace ReportExport {

// The text report of the open report window and the records, then the offer to open it.
void exportText(frmReport* report, const platform::ListView* records);

// The histogram as drawn on the report's surface.
void exportImage(QWidget* parent, const QImage& histogram);

} // namespace ReportExport

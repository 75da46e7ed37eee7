#pragma once

#include <QString>
#include <QtGlobal>

// The run state shared by every window for the whole run. Nothing here is saved.
namespace Module1 {

inline const QString kModeRuler = QStringLiteral("SetTheRuler");
inline const QString kModeMeasure = QStringLiteral("MeasurerTheParti");
inline const QString kLangChinese = QStringLiteral("Chi");
inline const QString kLangEnglish = QStringLiteral("Eng");

inline constexpr qint32 kRed = 0x0000FF;
inline constexpr qint32 kBlue = 0xFF0000;

inline QString strMode;            // empty, kModeRuler or kModeMeasure
inline qint16 intSelPart = 0;      // particle chosen by the last right click
inline qint16 intMarkPos = 1;      // 0 upper-left, 1 middle, 2 lower-right
inline qint32 lngMarkColor = kRed; // colour of new number labels (red in the low byte)
inline qint32 lngLineColor = kBlue;
inline float sngZoom = 0;
inline QString strLang = kLangChinese;
inline float sngRulerLen = 0; // 0: no scale set
inline QString strRulerUnit = QStringLiteral("nm");

// Every variable back to its value at program start.
void resetToProgramStart();

// What the frame's load sets, in this order.
void applyStartupDefaults();

inline bool isChinese() { return strLang == kLangChinese; }
inline bool isEnglish() { return strLang == kLangEnglish; }

} // namespace Module1

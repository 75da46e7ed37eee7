/*
 * Gathers what a DM file says about its pictures, chooses the one to show and derives its pixel
 * size. The tag walker calls the collector, which keeps the path of open groups and stores a value
 * only where that path matches a known place under ImageList. Tags may come in any order, since
 * each fills its own field of the entry; completeness is judged after the walk, when the choice is
 * made. Calibration then works from the scales and units stored in the chosen entry.
 */
#include "picture/DmImages.h"

#include "picture/PlaneReader.h"

#include <cstring>
#include <vector>

namespace picture {

namespace {

// ImageList entries beyond this many are not looked at: real files hold a handful.
constexpr qint64 kMaxEntries = 1024;

// Collects ImageList/<n>/ImageData/{Data, DataType, Dimensions/<k>,
// Calibrations/Dimension/<k>/{Scale, Origin, Units}} and nothing else.
class DmImageCollector : public DmTagVisitor {
  public:
    explicit DmImageCollector(DmValueReader& values) : m_values(values) {}
    const std::map<qint64, DmEntry>& entries() const { return m_entries; }

    void enterGroup(const QByteArray& label, qint64 index) override
    {
        // The group is pushed before the test, so the path already ends with the group being
        // entered.
        m_path.push_back({label, index});
        if (at({"ImageList", "*", "ImageData", "Calibrations"}))
            entry()->calibrated = true;
    }
    void leaveGroup() override { m_path.pop_back(); }

    void dataTag(const QByteArray& label, qint64 index, const DmData& d) override
    {
        // A data tag is not part of the path, which names the group around it; its own label or
        // index is handed on separately.
        if (at({"ImageList", "*", "ImageData"}))
            imageData(label, d);
        else if (at({"ImageList", "*", "ImageData", "Dimensions"}))
            dimension(index, d);
        else if (at({"ImageList", "*", "ImageData", "Calibrations", "Dimension", "*"}))
            calibration(label, d);
    }

  private:
    struct Step {
        QByteArray label;
        qint64 index;
    };

    // True when the current group is `path`, where "*" stands for any one group.
    bool at(std::initializer_list<const char*> path) const
    {
        if (m_path.size() != path.size())
            return false;
        size_t i = 0;
        for (const char* step : path) {
            if (std::strcmp(step, "*") != 0 && m_path[i].label != step)
                return false;
            ++i;
        }
        // Index 1 exists because every pattern passed in has at least three steps. It is the place
        // of the picture in ImageList, as the root group is never announced and ImageList is step
        // 0.
        return m_path[1].index < kMaxEntries;
    }

    // Creates the entry on first use, so it may be called only after at() has matched.
    DmEntry* entry() { return &m_entries[m_path[1].index]; }

    void imageData(const QByteArray& label, const DmData& d)
    {
        if (label == "Data")
            entry()->data = d;
        else if (label == "DataType")
            entry()->dataType = m_values.integer(d);
    }

    void dimension(qint64 index, const DmData& d)
    {
        DmEntry* e = entry();
        // The count grows even for indexes that are not stored or values that are not whole
        // numbers. A fifth dimension gives a count of 5 with at most 4 lengths kept, and
        // isPicture() turns the entry down.
        e->dimensionCount = std::max(e->dimensionCount, index + 1);
        if (index < 4) {
            if (const auto v = m_values.integer(d))
                e->dimensions[index] = *v;
        }
    }

    void calibration(const QByteArray& label, const DmData& d)
    {
        // The innermost group is the unlabelled one under Dimension, and its index is the axis: 0
        // for x, 1 for y.
        const qint64 axis = m_path.back().index;
        if (axis > 1)
            return;
        DmAxis& a = entry()->axes[axis];
        if (label == "Scale")
            a.scale = m_values.number(d);
        else if (label == "Origin")
            a.origin = m_values.number(d);
        else if (label == "Units")
            a.units = m_values.text(d);
    }

    DmValueReader& m_values;
    std::vector<Step> m_path;
    std::map<qint64, DmEntry> m_entries;
};

bool isPicture(const DmEntry& e)
{
    // Equal size and count prove that indexes 0 to count - 1 are all there: lengths for 0 and 2
    // alone give a count of 3 but a size of 2.
    return e.data && e.dataType && (e.dimensionCount == 2 || e.dimensionCount == 3) &&
           qint64(e.dimensions.size()) == e.dimensionCount;
}

} // namespace

DmImages readDmImages(FileSource& source, int version, bool littleEndian)
{
    DmValueReader values(source, littleEndian);
    DmImageCollector collector(values);
    DmImages images;
    // The root group follows the header: 4 + 4 + 4 = 12 bytes in version 3, 4 + 8 + 4 = 16 in
    // version 4. After an error the entries may be partly filled, so callers test error first.
    images.error = walkDmTags(source, version, version == 4 ? 16 : 12, collector);
    images.entries = collector.entries();
    return images;
}

const DmEntry* chosenDmEntry(const std::map<qint64, DmEntry>& entries)
{
    // The map iterates by rising index, so this list is in file order. Its pointers refer to the
    // caller's map.
    std::vector<std::pair<qint64, const DmEntry*>> pictures;
    for (const auto& [index, entry] : entries) {
        if (isPicture(entry))
            pictures.emplace_back(index, &entry);
    }
    if (pictures.empty())
        return nullptr;
    // Pictures at 0 and 1 give 1, pictures at 1 and 2 also give 1, and a lone picture at 0 is
    // shown.
    if (pictures.size() > 1 && pictures[0].first == 0)
        return pictures[1].second;
    return pictures[0].second;
}

void calibrateDm(LoadedPicture& loaded, const DmEntry& e, int version)
{
    if (!e.calibrated)
        return;
    const DmAxis &x = e.axes[0], &y = e.axes[1];
    if (!x.scale || !y.scale) {
        loaded.calibrationProblem = CalibrationProblem(CalibrationProblem::Kind::AxisWithoutScale);
        return;
    }
    const QString xUnit = x.units.value_or(QString()), yUnit = y.units.value_or(QString());
    const auto xExponent = lengthUnitExponent(xUnit), yExponent = lengthUnitExponent(yUnit);
    if (!xExponent || !yExponent) {
        loaded.calibrationProblem = CalibrationProblem(CalibrationProblem::Kind::UnitNotALength, 0,
                                                       0, xExponent ? yUnit : xUnit);
        return;
    }
    Calibration c;
    c.exponent = *xExponent;
    c.pixelWidth = *x.scale;
    // The height is converted to the unit of x, as a Calibration has one exponent for both sides:
    // with x in nm, a y scale of 0.002 µm becomes 2.
    c.pixelHeight = Calibration{*y.scale, *y.scale, *yExponent, {}}.pixelSizeIn(*xExponent);
    c.source = QStringLiteral("DM%1 calibration").arg(version);
    loaded.calibrationProblem = calibrationProblem(c);
    loaded.calibration = usable(c);
}

} // namespace picture

#pragma once

#include <QObject>
#include <functional>
#include <optional>

namespace platform {
class ListView;
}

// The tool tip of an instant record row while a stack is open: the plane its particle was
// measured on. The record's two columns, and so the report and its exports, stay as they are.
class RecordPlaneTips : public QObject {
    Q_OBJECT
  public:
    struct Plane {
        int plane; // from 0
        int planes;
    };
    // `planeOf` answers for a particle number; none when the picture is no stack or the
    // particle is not on it.
    RecordPlaneTips(platform::ListView* list, std::function<std::optional<Plane>(int)> planeOf);

    // The tip for particle n in the current language, or empty.
    QString tipFor(int particle) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    platform::ListView* m_list;
    std::function<std::optional<Plane>(int)> m_planeOf;
};

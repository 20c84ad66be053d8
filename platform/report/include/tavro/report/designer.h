#pragma once

#include "tavro/report/engine.h"

#include <QDialog>
#include <functional>

class QGraphicsScene;
class QGraphicsView;
class QFormLayout;
class QTreeWidget;
class QToolBar;
class QWidget;

namespace tavro::report {

class DesignerItem;

// The template designer: bands stacked on a page, objects placed and moved with the mouse,
// properties and expressions edited on the right, fields of the bound data picked from a list,
// preview, and save through the caller's save handler.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    ReportDesigner(const ReportTemplate &tmpl, std::vector<DataSource> sources,
                   QHash<QString, QString> variables = {}, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    const ReportTemplate &reportTemplate() const { return m_t; }
    bool isModified() const { return m_modified; }

    // Called by "保存" with the template as designed; throwing ReportError shows its text.
    void setSaveHandler(std::function<void(const ReportTemplate &)> handler) { m_save = std::move(handler); }

    // ---- editing operations (the toolbar's; also used by tests)
    int addBand(BandKind kind);                       // returns its index
    void removeBand(int band);
    void moveBand(int band, int delta);
    int addObject(int band, ObjectKind kind);         // returns its index in the band
    int addField(int band, const QString &dataset, const QString &field);
    void removeObject(int band, int object);
    void moveObject(int band, int object, double x, double y);   // millimetres, kept inside the band
    void select(int band, int object = -1);
    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    ReportObject *object(int band, int object);
    Band *band(int band);
    bool save();
    void preview();
    void editVariables();
    void editPage();

signals:
    void saved();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    friend class DesignerItem;
    void buildUi();
    void rebuildScene();
    void rebuildProperties();
    void fillFieldList();
    void changed();
    void objectMovedByMouse(int band, int object, const QPointF &scenePos);
    double bandTop(int band) const;

    ReportTemplate m_t;
    std::vector<DataSource> m_sources;
    QHash<QString, QString> m_variables;
    std::function<void(const ReportTemplate &)> m_save;
    int m_band = -1;
    int m_object = -1;
    bool m_modified = false;
    bool m_rebuilding = false;

    QToolBar *m_bar = nullptr;
    QGraphicsScene *m_scene = nullptr;
    QGraphicsView *m_view = nullptr;
    QWidget *m_props = nullptr;
    QFormLayout *m_form = nullptr;
    QTreeWidget *m_fields = nullptr;
};

} // namespace tavro::report

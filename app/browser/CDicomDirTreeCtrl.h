#pragma once
// The study browser: the tree of patients, studies and series of the open source (a
// medium, a DICOMDIR, a folder), in the Workspace bar. Creating it reads the media index
// into the catalogue; the tree is built from the catalogue, grown in place while a folder
// scan finds more, and otherwise only expands, collapses and selects. Opening a series
// row hands the path of the series' first image to whoever opens documents. With no
// source it says how to open one.
//
// Rows: patients (bold) under an invisible root, their studies, the studies' series;
// patients start collapsed. Labels are blue unless selected. Enter, Space and a double
// click open the current row and then toggle its expansion.

#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include <QTreeWidget>

#include "catalogue/CMediaCatalogue.h"

class UiServices;
class QTimer;

// A key or mouse action of the study browser, as the help lists it.
struct CBrowserInput {
    const char* input;
    const char* does;
    Qt::Key key = Qt::Key_unknown; // for a key: the key
    bool opens = false;            // the key opens the current row (the tree moves by the others)
};

class CDicomDirTreeCtrl final : public QTreeWidget {
    Q_OBJECT
public:
    enum NodeKind { kPatientNode = QTreeWidgetItem::UserType + 1, kStudyNode, kSeriesNode };
    static constexpr int kFirstImagePathRole = Qt::UserRole + 1;
    // What matches a row to its catalogue entry when the tree is grown in place.
    static constexpr int kKeyRole = Qt::UserRole + 2;
    static constexpr int kControlId = 101;
    // Rows of an archive's search: the study's UID, and a series' UID (with the study's).
    static constexpr int kArchiveStudyRole = Qt::UserRole + 3;
    static constexpr int kArchiveSeriesRole = Qt::UserRole + 4;

    using OpenDocument = std::function<void(const std::string& firstImagePath)>;

    CDicomDirTreeCtrl(UiServices& ui, QWidget* parent = nullptr);
    ~CDicomDirTreeCtrl() override;

    // Reads the index at `indexPath` into `catalogue` and builds the tree. False, after the
    // reader's message with the error icon (none for an empty index), when it cannot be read.
    [[nodiscard]] bool Create(CMediaCatalogue& catalogue, const std::filesystem::path& indexPath,
                              const CMediaIndexOptions& options);
    // Builds the rows from a catalogue that is already read.
    void BuildTree(const CMediaCatalogue& catalogue);
    // Brings the rows in line with a catalogue that has grown: new rows are inserted where
    // the catalogue has them; rows already shown keep their expansion and selection.
    void UpdateTree(const CMediaCatalogue& catalogue);
    // What the empty tree says when no source is open.
    static QString NoSourceText();
    // The text shown while the tree is empty; empty for none.
    void SetEmptyText(const QString& text);
    const QString& EmptyText() const { return m_emptyText; }

    void SetOpenDocument(OpenDocument open) { m_openDocument = std::move(open); }
    // Opens a series row of an archive's search (it has no file until retrieved).
    using OpenArchiveSeries = std::function<void(QTreeWidgetItem* row)>;
    void SetOpenArchiveSeries(OpenArchiveSeries open) { m_openArchiveSeries = std::move(open); }
    // Adds a row as the tree's own rows look (for an archive's search answers).
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, NodeKind kind, const std::string& label) {
        return AddNode(parent, kind, label);
    }

    // What Enter, Space and a double click do to a row: its Open (a series opens its
    // first image; patients and studies have none), then a toggle of its expansion.
    void OpenNode(QTreeWidgetItem* item);
    // The keys and mouse actions of the tree; keyPressEvent opens by this table.
    static std::span<const CBrowserInput> Inputs();
    // Patients, studies and series shown now, top to bottom, as their labels.
    QStringList VisibleLabels() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCollapsed(QTreeWidgetItem* item);
    void OnExpanded(QTreeWidgetItem* item);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, NodeKind kind, const std::string& label);
    QTreeWidgetItem* NodeAt(QTreeWidgetItem* parent, int index, NodeKind kind, const std::string& key,
                            const std::string& label);

    UiServices& m_ui;
    OpenDocument m_openDocument;
    OpenArchiveSeries m_openArchiveSeries;
    QString m_emptyText;
    // Wheel movement not yet worth a whole notch (touchpads send small steps).
    int m_wheelRemainder = 0;
    // A double click that ends a click on an expansion box is not an Open; it is
    // ignored until the events already queued have been handled.
    bool m_ignoreDoubleClick = false;
};

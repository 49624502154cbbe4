#pragma once
// A text note placed at a centre. Its box is measured one way everywhere: the widest
// line by the sum of the line heights. Editing happens in an edit box that the view
// shows where EditRect() says, with the text it reports through SetEditText; the note
// itself knows no widget.

#include <string>

#include "annotate/CTrackObject.h"

class QFontMetrics;

class CTrackText : public CTrackObject {
    PIXRA_DECLARE_SERIAL()

public:
    static constexpr std::size_t kMaxText = 511;
    static constexpr std::size_t kMaxLine = 499;

    CTrackText() = default;
    CTrackText(CDoublePoint centre, std::string text)
        : m_centre(centre), m_text(BoundText(std::move(text))) {}

    std::unique_ptr<CTrackObject> Clone() const override { return std::make_unique<CTrackText>(*this); }
    void BeginTrack(CPoint press, bool isNew, const CTrackContext& context) override;
    TrackStatus TrackEvent(const CTrackEvent& event, const CTrackContext& context) override;
    bool EndTrack(bool finished, const CTrackContext& context) override;
    void UpdateScreen(const CCoordinateMapper& mapper) override;
    void Draw(const CDrawContext& context) override;
    bool HitTest(CPoint point) const override;
    void Offset(CDoublePoint delta) override;
    void Store(CArchive& ar) const override;
    void Load(CArchive& ar) override;

    // While tracking: whether the edit box is open, where, and with what text (lines
    // separated by line feeds, the program's UTF-8 text).
    bool IsEditing() const { return m_step == Step::Editing; }
    const CRect& EditRect() const { return m_editRect; }
    const std::string& EditText() const { return m_editText; }
    // The view reports every change of its box; the box widens to the widest line
    // plus 5 pixels, never narrower than it was made, while it fits in the view.
    void SetEditText(std::string text, const CTrackContext& context);

    // Lines cut to 499 characters and the whole to 511.
    static std::string BoundText(std::string text);
    // The box of a text: the widest line by the sum of the line heights.
    static QSize Measure(const std::string& text, const QFontMetrics& metrics);

    CDoublePoint centre() const { return m_centre; }
    const std::string& text() const { return m_text; }
    CPoint screenCentre() const { return m_screenCentre; }
    QSize boxSize() const { return m_box; }

private:
    enum class Step { Pressed, Dragging, Editing, Idle };
    CRect Box() const;
    void ReadEditBox(const QFontMetrics& metrics);

    CDoublePoint m_centre;
    std::string m_text;
    CPoint m_screenCentre;
    QSize m_box;
    Step m_step = Step::Idle;
    CPoint m_last;
    CRect m_editRect;
    int m_editMinWidth = 0;
    std::string m_editText;
    bool m_editOpened = false;
    bool m_escaped = false;
};

#pragma once
// What a series document tells the windows that show it. A view registers with the
// document and is told of every change through OnUpdate, with the view that made the
// change as sender (the document never tells the sender itself) and a hint saying what
// changed, so that a view repaints only what it must.

enum class UpdateHint {
    // States changed (window, geometry, orientation, clip): repaint.
    Repaint,
    // Series images were appended while loading: cells without an image may now get one.
    ImagesAdded,
    // Referenced (scout) images were appended while loading.
    ReferencedImagesAdded,
    // The series was put in another order: every cell keeps its number and shows the
    // image now at that position.
    ImagesReordered,
    // Another series replaced the content: the cells start again from image 0, and the
    // first image is fitted to the first cell and its geometry passed on.
    SeriesReplaced,
    // The count of files read changed ("n of N").
    LoadProgress,
    // Loading has ended (every file read, or cancelled).
    LoadFinished,
};

class CDocumentView {
public:
    virtual ~CDocumentView() = default;
    virtual void OnUpdate(CDocumentView* sender, UpdateHint hint) = 0;
    // Ends, as Escape would, whatever the view tracks on the document's images: the
    // document asks before it changes or removes images or their objects.
    virtual void CancelTracking() {}
};

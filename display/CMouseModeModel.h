#pragma once
// The application's mouse mode: one value for all cells of all series windows. The
// application owns it; every image view is given it when made, reads it on each press
// and is told of each change, to show the mode's cursor.

#include <functional>
#include <map>
#include <memory>

// The mouse modes, with the numbers the program has always used for them.
enum class MouseMode : int {
    None = 0,
    Lut = 1,
    Zoom = 2,
    Pan = 3,
    Angle = 4,
    Distance = 5,
    Text = 6,
    Arrow = 7,
    ClipRectangle = 8,
    ClipCircle = 9,
    ClipManual = 10,
    StatisticRectangle = 11,
    StatisticOval = 12,
    StatisticManual = 13,
};

class CMouseModeModel {
public:
    using Observer = std::function<void(MouseMode)>;

    // Keeps an observer told while it lives. It may outlive the model (a view deleted
    // after the window that held the model): it then removes nothing.
    class CSubscription {
    public:
        CSubscription() = default;
        ~CSubscription();
        CSubscription(CSubscription&& other) noexcept;
        CSubscription& operator=(CSubscription&& other) noexcept;
        CSubscription(const CSubscription&) = delete;
        CSubscription& operator=(const CSubscription&) = delete;

    private:
        friend class CMouseModeModel;
        struct CObservers;
        CSubscription(std::weak_ptr<CObservers> observers, int key);
        void Release();

        std::weak_ptr<CObservers> m_observers;
        int m_key = 0;
    };

    CMouseModeModel();
    ~CMouseModeModel();
    CMouseModeModel(const CMouseModeModel&) = delete;
    CMouseModeModel& operator=(const CMouseModeModel&) = delete;

    MouseMode Get() const { return m_mode; }
    // Tells every observer, in the order they came, when the mode changes.
    void Set(MouseMode mode);
    [[nodiscard]] CSubscription Observe(Observer observer);

private:
    MouseMode m_mode = MouseMode::None;
    std::shared_ptr<CSubscription::CObservers> m_observers;
};

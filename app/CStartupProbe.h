// Lets a benchmark time start-up as a whole process, from launch to the study tree painted.
// When the environment variable PIXRA_QUIT_AFTER_TREE_PAINT is set, the viewer installs
// this probe: after the study tree's first paint it writes "study tree painted" on standard
// output and quits with status 0, and every message box shown meanwhile (the disclaimer) is
// answered at once with its default button, as a person's reading time is no part of
// start-up. Nothing else sets it; without it the viewer never creates the probe.
#pragma once

#include <functional>

#include <QObject>

class CStartupProbe final : public QObject {
public:
    static constexpr char kEnvironmentVariable[] = "PIXRA_QUIT_AFTER_TREE_PAINT";

    // `onTreePainted` runs once, from the event loop, after the first paint of the tree.
    explicit CStartupProbe(std::function<void()> onTreePainted);
    ~CStartupProbe() override;
    bool Fired() const { return m_fired; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onTreePainted;
    bool m_painted = false;
    bool m_fired = false;
};

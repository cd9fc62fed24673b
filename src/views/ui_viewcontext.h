#pragma once

class Collection;
class PickupPopup;
class Platform;
class QWidget;
struct SessionState;

// What the list views share with the sidebar window: the session state, the platform, and the
// collection and pick-up popup once the load has made them.
struct ViewContext
{
    SessionState &state;
    Platform &platform;
    Collection *collection = nullptr;
    PickupPopup *popup = nullptr;
    QWidget *bottomBar = nullptr; // 底边栏: the scroll bar reaches down to its top
};

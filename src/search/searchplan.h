#pragma once

#include "search/searchmatch.h"
#include "store/entryrecord.h"

#include <QString>

// What one run of the search does, decided from the view shown and the search text alone. The
// search view and the recent-visits view are shown with CurrentCategory FixedRecords::TemporaryView,
// the new-items view with FixedRecords::NewItems; both keep the category to return to as the last path row.
namespace SearchPlan {

inline constexpr int TemporaryView = FixedRecords::TemporaryView;
inline constexpr int NewItemsView = FixedRecords::NewItems;

// After leaving a temporary view (if the plan says so): nothing more, replace the results of the
// view shown, or start a search view over the category shown.
enum class Then
{
    Nothing,
    Refine,
    Start
};

struct Steps
{
    bool leaveView = false; // return to the saved category first
    Then then = Then::Nothing;

    bool operator==(const Steps &) const = default;
};

Steps Plan(int currentCategory, bool textEmpty);

// The search field label's captions; any caption but the address one searches titles.
QString TitleCaption();
QString AddressCaption();
SearchMode ModeOf(const QString &caption);
// The caption a click on the label switches to.
QString ToggledCaption(const QString &caption);

} // namespace SearchPlan

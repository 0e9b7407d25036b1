// The summariser behind plov windows: fills the summarising services of a window (`cross`,
// `print`, `summarize_single_dimension_with_filter`) with the group-by core, joins and crosstabs
// of this folder, and turns their results into the base tables windows are built from. The
// result rows map back to input rows through the join and cross breaks.
#pragma once

#include "genesis/summarize/cross_table.hpp"
#include "genesis/window_services.hpp"

namespace Vantrel::Genesis {

// The base table of a cross (or join, or summarise) result: its columns and row indirections
// moved over, its breaks kept behind the window's breaks interface.
WindowBaseTable window_base_table(CrossResult result);

// Sets `cross`, `print` and `summarize_single_dimension_with_filter` of the services to the
// summariser; the other services are left as they are. The window's cross flag is the
// summariser's allow-double-dimensions flag.
void use_summariser(WindowServices &services);

} // namespace Vantrel::Genesis

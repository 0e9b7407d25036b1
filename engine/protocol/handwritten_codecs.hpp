// The KXVP types whose codecs are written by hand, because their memory form is not a plain
// record: "column" (a typed column vector), "typed data" (one value of a run-time kind),
// "palette" (a matrix of cell records), "graph map dbobj" (a map object with point lists), and
// "view" and "ts list", which travel exactly like their generated "view sub" and "ts list sub"
// records and gain, once decoded, links that the wire does not carry.
//
// Nothing calls the codecs by name: register_kxvp_handwritten_types installs them in the type
// registry, and the dispatch reaches them by type id for message arguments and for the members
// and array elements of generated records. Every decoder refuses counts that the rest of the
// message cannot hold before it allocates for them, and every release frees what its decoder
// allocated: with flag 1 the value's own storage is the caller's and stays.
#pragma once

#include "engine/protocol/kxvp_records.hpp"

#include <cstdint>

namespace Vantrel::Protocol {

// The routine that the error reports of these codecs name.
inline constexpr const char *kxvp_types_routine = "kxvp_types";

// Element kinds 0 to 16 of "column" and "typed data" (the codes of the base library's value
// types): 8 is a text, 13 to 16 have no wire form.
inline constexpr int element_kind_text = 8;
inline constexpr int element_kind_last = 16;

// "typed data" (0x2011): one element of a kind, or none.
struct typed_data {
    std::uint8_t kind;
    void *value; // kind 8: a text; otherwise a block of the kind's width holding one element
};

// "palette" (0x200b): a matrix of cells, each a "palette cell info" with its "palette cell
// result", plus a list of further cell infos.
struct palette {
    std::int32_t rows;
    std::int32_t columns;
    palette_cell_info ***cell_infos;     // null, or `rows` rows of `columns` cells (null: empty cell)
    palette_cell_result ***cell_results; // the same shape; present exactly when cell_infos is
    std::int32_t extra_info_count;
    palette_cell_info **extra_cell_infos;
};

// The result that a present cell without one is sent with: 0.0, no text, "Not available", 0.
inline constexpr std::int32_t palette_default_result_number = 1110;

// "graph map dbobj" (0x205b): two numbers, three texts, a point, a rectangle and lists of points.
struct graph_map_dbobj {
    std::int32_t number1;
    std::int32_t number2;
    char *texts[3];
    fpoint point;
    frect rect;
    fpoint **point_lists;            // point_list_count lists, list i of point_list_sizes[i] points
    std::int32_t *point_list_sizes;  // an "Array of: int32"
    std::int32_t point_list_count;
};

// Renews the links that records of a hand-written type held inline keep into their own place:
// every "ts obj" of a "ts list" points back at its list. An array decoder calls it once its block
// of `count` records is final, since a block that grew while the records arrived has moved them.
// Other types hold no such links and are left as they are.
void link_inline_records(std::uint32_t type, void *block, std::int32_t count);

// Installs the six codecs in the type registry. 0, or the registry's error number.
int register_kxvp_handwritten_types();

} // namespace Vantrel::Protocol

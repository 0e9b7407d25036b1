// "typed data", "palette", "graph map dbobj", "view" and "ts list", and the registration of the
// six hand-written codecs ("column" is in column_codec.cpp).
#include "engine/protocol/handwritten_codecs.hpp"

#include "engine/base/marshal.hpp"
#include "engine/base/object.hpp"
#include "engine/protocol/codec_io.hpp"
#include "engine/protocol/generated_codec.hpp"

#include <cstdlib>
#include <cstring>

namespace Vantrel::Protocol {

namespace detail {
int register_column_codec();
}

namespace {

using Base::err_obj;
using Base::message_stream;
using detail::Channel;
using Rpc::rpc_peer_encodings;
using Rpc::rpc_protocol;

constexpr const char *routine = kxvp_types_routine;
constexpr std::uint32_t caller_storage = Rpc::RPC_CALLER_STORAGE;
constexpr std::uint32_t palette_cell_info_array = std::uint32_t{KXVP_PALETTE_CELL_INFO} | Rpc::RPC_ARRAY_BIT;

int fail(err_obj *err, int line, int number) { return detail::set_error(err, routine, line, number); }

// The memory width of one element of a kind (0 for 0, 8 and 13 to 16).
int memory_width(int kind) {
    constexpr int widths[element_kind_last + 1] = {0, 1, 2, 4, 1, 2, 4, 4, 0, 4, 8, 8, 8, 0, 0, 0, 0};
    return widths[kind];
}

// A record the decoder works on: the caller's storage with flag 1, else a zeroed allocation whose
// pointer is stored at `destination` at once.
template <typename Record> Record *record_for(std::uint32_t flags, void *destination, err_obj *err, int *rc) {
    *rc = 0;
    if (destination == nullptr) {
        *rc = fail(err, __LINE__, Base::ERR_BAD_ARGUMENT);
        return nullptr;
    }
    if (flags & caller_storage) {
        return static_cast<Record *>(destination);
    }
    auto *record = static_cast<Record *>(std::calloc(1, sizeof(Record)));
    if (record == nullptr) {
        *rc = fail(err, __LINE__, Base::ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    *static_cast<Record **>(destination) = record;
    return record;
}

// ---- typed data -------------------------------------------------------------------------------

int encode_typed_data(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                      std::uint32_t, std::int32_t, const void *value, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    const auto *data = static_cast<const typed_data *>(value);
    if (data == nullptr) {
        return fail(err, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    if (data->kind > element_kind_last) {
        return fail(err, __LINE__, Base::ERR_ENCODE);
    }
    if (io.write_byte(data->kind) != 0 || io.write_byte(data->value != nullptr ? 1 : 0) != 0) {
        return -1;
    }
    if (data->value == nullptr) {
        return 0;
    }
    if (data->kind == element_kind_text) {
        return io.write_text(static_cast<const char *>(data->value));
    }
    return Base::write_typed_value(data->kind, stream, data->value, err);
}

int decode_typed_data(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *,
                      void *destination, message_stream *stream, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    int rc = 0;
    auto *data = record_for<typed_data>(flags, destination, err, &rc);
    if (data == nullptr) {
        return rc;
    }
    data->value = nullptr;
    // Undoes the decode: nothing usable stays at the destination.
    auto give_up = [&](int result) {
        std::free(data->value);
        data->value = nullptr;
        if (!(flags & caller_storage)) {
            std::free(data);
            *static_cast<typed_data **>(destination) = nullptr;
        }
        return result;
    };
    std::uint8_t kind = 0, present = 0;
    if (io.read_byte(&kind) != 0) {
        return give_up(-1);
    }
    data->kind = kind;
    if (kind > element_kind_last) {
        return give_up(fail(err, __LINE__, Base::ERR_BAD_ARGUMENT));
    }
    if (io.read_byte(&present) != 0) {
        return give_up(-1);
    }
    if (present == 0) {
        return 0;
    }
    if (kind == element_kind_text) {
        char *text = nullptr;
        if (const int r = io.read_text(&text); r != 0) {
            return give_up(r);
        }
        data->value = text;
        return 0;
    }
    // Kind 0 holds nothing, yet a present value still has a (one-byte) block of its own.
    const int width = memory_width(kind);
    data->value = std::calloc(1, static_cast<std::size_t>(width > 0 ? width : 1));
    if (data->value == nullptr) {
        return give_up(fail(err, __LINE__, Base::ERR_OUT_OF_MEMORY));
    }
    if (const int r = Base::read_typed_value(kind, data->value, stream, err); r != 0) {
        return give_up(r);
    }
    return 0;
}

void release_typed_data(const rpc_protocol *, std::uint32_t flags, std::int32_t, void *value) {
    auto *data = static_cast<typed_data *>(value);
    if (data == nullptr) {
        return;
    }
    std::free(data->value);
    data->value = nullptr;
    if (!(flags & caller_storage)) {
        std::free(data);
    }
}

// ---- palette ----------------------------------------------------------------------------------

void free_palette_contents(const rpc_protocol *protocol, palette *p) {
    // Without a matrix the sizes alone say nothing about what to free.
    const std::int32_t rows = p->cell_infos != nullptr || p->cell_results != nullptr ? p->rows : 0;
    for (std::int32_t i = 0; i < rows; ++i) {
        for (auto *matrix : {reinterpret_cast<void ***>(p->cell_infos), reinterpret_cast<void ***>(p->cell_results)}) {
            if (matrix == nullptr || matrix[i] == nullptr) {
                continue;
            }
            const std::uint16_t type = matrix == reinterpret_cast<void ***>(p->cell_infos) ? KXVP_PALETTE_CELL_INFO
                                                                                            : KXVP_PALETTE_CELL_RESULT;
            for (std::int32_t k = 0; k < p->columns; ++k) {
                release_value(protocol, type, 0, 0, matrix[i][k]);
            }
            std::free(matrix[i]);
        }
    }
    std::free(p->cell_infos);
    std::free(p->cell_results);
    p->cell_infos = nullptr;
    p->cell_results = nullptr;
    release_value(protocol, palette_cell_info_array, 0, p->extra_info_count, p->extra_cell_infos);
    p->extra_cell_infos = nullptr;
    p->extra_info_count = 0;
}

int encode_palette(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream, std::uint32_t,
                   std::int32_t, const void *value, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    const auto *p = static_cast<const palette *>(value);
    // A size the decoder refuses is not sent either.
    if (p == nullptr || p->rows < 0 || p->columns < 0 || (p->cell_infos != nullptr) != (p->cell_results != nullptr)) {
        return fail(err, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    if (io.write_i32(p->rows) != 0 || io.write_i32(p->columns) != 0) {
        return 1;
    }
    if (io.write_byte(p->cell_infos != nullptr ? 1 : 0) != 0) {
        return -1;
    }
    if (p->cell_infos != nullptr) {
        // The result sent for a present cell that has none.
        palette_cell_result unavailable{};
        unavailable.int2 = palette_default_result_number;
        for (std::int32_t i = 0; i < p->rows; ++i) {
            palette_cell_info *const *infos = p->cell_infos[i];
            palette_cell_result *const *results = p->cell_results[i];
            for (std::int32_t k = 0; k < p->columns; ++k) {
                const palette_cell_info *info = infos != nullptr ? infos[k] : nullptr;
                if (io.write_byte(info != nullptr ? 1 : 0) != 0) {
                    return -1;
                }
                if (info == nullptr) {
                    continue;
                }
                const palette_cell_result *result = results != nullptr && results[k] != nullptr ? results[k] : &unavailable;
                if (const int rc = io.encode(KXVP_PALETTE_CELL_INFO, 0, 0, info); rc != 0) {
                    return rc;
                }
                if (const int rc = io.encode(KXVP_PALETTE_CELL_RESULT, 0, 0, result); rc != 0) {
                    return rc;
                }
            }
        }
    }
    return io.encode(palette_cell_info_array, 0, p->extra_info_count, p->extra_cell_infos);
}

int decode_palette_cells(const Channel &io, palette *p) {
    const auto rows = static_cast<std::size_t>(p->rows);
    const auto columns = static_cast<std::size_t>(p->columns);
    p->cell_infos = static_cast<palette_cell_info ***>(std::calloc(rows, sizeof(void *)));
    p->cell_results = static_cast<palette_cell_result ***>(std::calloc(rows, sizeof(void *)));
    if (p->cell_infos == nullptr || p->cell_results == nullptr) {
        return fail(io.err, __LINE__, Base::ERR_OUT_OF_MEMORY);
    }
    for (std::size_t i = 0; i < rows; ++i) {
        p->cell_infos[i] = static_cast<palette_cell_info **>(std::calloc(columns, sizeof(void *)));
        p->cell_results[i] = static_cast<palette_cell_result **>(std::calloc(columns, sizeof(void *)));
        if (p->cell_infos[i] == nullptr || p->cell_results[i] == nullptr) {
            return fail(io.err, __LINE__, Base::ERR_OUT_OF_MEMORY);
        }
        for (std::size_t k = 0; k < columns; ++k) {
            std::uint8_t present = 0;
            if (io.read_byte(&present) != 0) {
                return -1;
            }
            if (present == 0) {
                continue;
            }
            if (const int rc = io.decode(KXVP_PALETTE_CELL_INFO, 0, nullptr, &p->cell_infos[i][k]); rc != 0) {
                return rc;
            }
            if (const int rc = io.decode(KXVP_PALETTE_CELL_RESULT, 0, nullptr, &p->cell_results[i][k]); rc != 0) {
                return rc;
            }
        }
    }
    return 0;
}

int decode_palette(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *,
                   void *destination, message_stream *stream, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    int rc = 0;
    auto *p = record_for<palette>(flags, destination, err, &rc);
    if (p == nullptr) {
        return rc;
    }
    // The matrices are allocated below only once their sizes are known to be sound; the record
    // starts out without any, so that a failure releases only what this decode made.
    p->cell_infos = nullptr;
    p->cell_results = nullptr;
    p->extra_cell_infos = nullptr;
    p->extra_info_count = 0;
    auto give_up = [&](int result) {
        free_palette_contents(protocol, p);
        if (!(flags & caller_storage)) {
            std::free(p);
            *static_cast<palette **>(destination) = nullptr;
        }
        return result;
    };
    std::int32_t rows = 0, columns = 0;
    if (io.read_i32(&rows) != 0 || io.read_i32(&columns) != 0) {
        p->rows = p->columns = 0;
        return give_up(1);
    }
    if (rows < 0 || columns < 0) {
        p->rows = p->columns = 0;
        return give_up(fail(err, __LINE__, Base::ERR_BAD_ARGUMENT));
    }
    std::uint8_t cells = 0;
    if (io.read_byte(&cells) != 0) {
        p->rows = p->columns = 0;
        return give_up(-1);
    }
    // The cells byte is tested before anything is allocated for the matrix, and every cell must
    // be backed by a byte (its presence byte) of what remains.
    if (cells > 1) {
        p->rows = p->columns = 0;
        return give_up(fail(err, __LINE__, Base::ERR_BAD_ARGUMENT));
    }
    if (cells == 1 && !io.fits(static_cast<std::int64_t>(rows) * columns, 1)) {
        p->rows = p->columns = 0;
        return give_up(fail(err, __LINE__, Base::ERR_DECODE));
    }
    p->rows = rows;
    p->columns = columns;
    // A matrix without rows or without columns holds no cell: it is kept as no matrix, so that
    // rows of no width (which no byte backs) allocate nothing.
    if (cells == 1 && rows > 0 && columns > 0) {
        if (const int r = decode_palette_cells(io, p); r != 0) {
            return give_up(r);
        }
    }
    if (const int r = io.decode(palette_cell_info_array, 0, &p->extra_info_count,
                                &p->extra_cell_infos);
        r != 0) {
        p->extra_info_count = 0;
        p->extra_cell_infos = nullptr;
        return give_up(r);
    }
    return 0;
}

void release_palette(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t, void *value) {
    auto *p = static_cast<palette *>(value);
    if (p == nullptr) {
        return;
    }
    free_palette_contents(protocol, p);
    if (!(flags & caller_storage)) {
        std::free(p);
    }
}

// ---- graph map dbobj ----------------------------------------------------------------------------

constexpr std::int32_t graph_map_text_count = 3;
// "fPOINT" on the wire: a field count and two tagged four-byte floats.
constexpr std::int64_t fpoint_wire_bytes = 2 + 2 * (2 + 4);

void free_graph_map_contents(const rpc_protocol *protocol, graph_map_dbobj *g) {
    if (g->point_lists != nullptr) {
        for (std::int32_t i = 0; i < g->point_list_count; ++i) std::free(g->point_lists[i]);
        std::free(g->point_lists);
        g->point_lists = nullptr;
    }
    for (char *&text : g->texts) {
        release_value(protocol, Rpc::RPC_TYPE_STRING, 0, 0, text);
        text = nullptr;
    }
    release_value(protocol, Rpc::RPC_TYPE_INT32_ARRAY, 0, g->point_list_count, g->point_list_sizes);
    g->point_list_sizes = nullptr;
    g->point_list_count = 0;
}

int encode_graph_map(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                     std::uint32_t, std::int32_t, const void *value, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    const auto *g = static_cast<const graph_map_dbobj *>(value);
    if (g == nullptr || g->point_list_count < 0 || (g->point_list_count > 0 && g->point_list_sizes == nullptr)) {
        return fail(err, __LINE__, Base::ERR_BAD_ARGUMENT);
    }
    for (std::int32_t i = 0; i < g->point_list_count; ++i) {
        if (g->point_list_sizes[i] < 0 || (g->point_list_sizes[i] > 0 && (g->point_lists == nullptr || g->point_lists[i] == nullptr))) {
            return fail(err, __LINE__, Base::ERR_BAD_ARGUMENT);
        }
    }
    if (io.write_i32(g->number1) != 0 || io.write_i32(g->number2) != 0 ||
        io.encode(Rpc::RPC_TYPE_STRING_ARRAY, 0, graph_map_text_count, g->texts) != 0 ||
        io.encode(KXVP_FPOINT, 0, 0, &g->point) != 0 || io.encode(KXVP_FRECT, 0, 0, &g->rect) != 0 ||
        io.encode(Rpc::RPC_TYPE_INT32_ARRAY, 0, g->point_list_count, g->point_list_sizes) != 0) {
        return 1;
    }
    for (std::int32_t i = 0; i < g->point_list_count; ++i) {
        for (std::int32_t j = 0; j < g->point_list_sizes[i]; ++j) {
            if (const int rc = io.encode(KXVP_FPOINT, 0, 0, &g->point_lists[i][j]); rc != 0) {
                return rc;
            }
        }
    }
    return 0;
}

int decode_graph_map(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *,
                     void *destination, message_stream *stream, err_obj *err) {
    const Channel io{protocol, peer, stream, err};
    int rc = 0;
    auto *g = record_for<graph_map_dbobj>(flags, destination, err, &rc);
    if (g == nullptr) {
        return rc;
    }
    g->point_lists = nullptr;
    g->point_list_sizes = nullptr;
    g->point_list_count = 0;
    for (char *&text : g->texts) text = nullptr;
    auto give_up = [&](int result) {
        free_graph_map_contents(protocol, g);
        if (!(flags & caller_storage)) {
            std::free(g);
            *static_cast<graph_map_dbobj **>(destination) = nullptr;
        }
        return result;
    };
    // The texts go into the three slots of the record: the array must hold exactly three.
    std::int32_t text_count = graph_map_text_count;
    if (io.read_i32(&g->number1) != 0 || io.read_i32(&g->number2) != 0 ||
        io.decode(Rpc::RPC_TYPE_STRING_ARRAY, caller_storage | Rpc::RPC_FIXED_SIZE, &text_count, g->texts) != 0 ||
        io.decode(KXVP_FPOINT, caller_storage, nullptr, &g->point) != 0 ||
        io.decode(KXVP_FRECT, caller_storage, nullptr, &g->rect) != 0 ||
        io.decode(Rpc::RPC_TYPE_INT32_ARRAY, 0, &g->point_list_count, &g->point_list_sizes) != 0) {
        return give_up(1);
    }
    // Every list size must be sound and all the points must fit in what remains before any
    // list is allocated.
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < g->point_list_count; ++i) {
        if (g->point_list_sizes[i] < 0) {
            return give_up(fail(err, __LINE__, Base::ERR_DECODE));
        }
        total += g->point_list_sizes[i];
    }
    if (!io.fits(total, fpoint_wire_bytes)) {
        return give_up(fail(err, __LINE__, Base::ERR_DECODE));
    }
    if (g->point_list_count > 0) {
        g->point_lists = static_cast<fpoint **>(std::calloc(static_cast<std::size_t>(g->point_list_count), sizeof(fpoint *)));
        if (g->point_lists == nullptr) {
            return give_up(fail(err, __LINE__, Base::ERR_OUT_OF_MEMORY));
        }
    }
    for (std::int32_t i = 0; i < g->point_list_count; ++i) {
        const std::int32_t size = g->point_list_sizes[i];
        g->point_lists[i] = static_cast<fpoint *>(std::calloc(size > 0 ? static_cast<std::size_t>(size) : 1, sizeof(fpoint)));
        if (g->point_lists[i] == nullptr) {
            return give_up(fail(err, __LINE__, Base::ERR_OUT_OF_MEMORY));
        }
        for (std::int32_t j = 0; j < size; ++j) {
            if (const int r = io.decode(KXVP_FPOINT, caller_storage, nullptr, &g->point_lists[i][j]); r != 0) {
                return give_up(r);
            }
        }
    }
    return 0;
}

void release_graph_map(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t, void *value) {
    auto *g = static_cast<graph_map_dbobj *>(value);
    if (g == nullptr) {
        return;
    }
    free_graph_map_contents(protocol, g);
    if (!(flags & caller_storage)) {
        std::free(g);
    }
}

// ---- view ---------------------------------------------------------------------------------------

// The objects of the view's file that have a name, in active order: the order index list when
// the file has one, else the objects from the first, as many as the active count.
void derive_named_objects(view_sub *view) {
    const Base::obj_context *file = view->file;
    if (file == nullptr || file->object_table == nullptr) {
        return;
    }
    const bool indexed = file->visible_objects != nullptr;
    const std::int32_t active = indexed ? file->visible_count : file->object_count;
    auto object_at = [file, indexed](std::int32_t n) -> Base::obj * {
        const std::int32_t slot = indexed ? file->visible_objects[n] : n;
        if (slot < 0 || slot >= file->object_count) {
            return nullptr;
        }
        return file->object_table[slot].object;
    };
    std::int32_t named = 0;
    for (std::int32_t n = 0; n < active; ++n) {
        const Base::obj *object = object_at(n);
        named += object != nullptr && object->name != nullptr ? 1 : 0;
    }
    if (named == 0) {
        return;
    }
    auto **list = static_cast<void **>(std::calloc(static_cast<std::size_t>(named), sizeof(void *)));
    if (list == nullptr) {
        return; // the view stays as decoded
    }
    std::int32_t k = 0;
    for (std::int32_t n = 0; n < active; ++n) {
        Base::obj *object = object_at(n);
        if (object != nullptr && object->name != nullptr) {
            list[k++] = object; // shared with the file, not copied
        }
    }
    view->derived_objects = list;
    view->derived_object_count = named;
}

int encode_view(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                std::uint32_t flags, std::int32_t count, const void *value, err_obj *err) {
    return Rpc::rpcdl_call_type_codec(protocol, peer, KXVP_VIEW_SUB, stream, flags, count, value, err);
}

int decode_view(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags, std::int32_t *count,
                void *destination, message_stream *stream, err_obj *err) {
    if (const int rc = Rpc::rpcdl_decode_value(protocol, peer, KXVP_VIEW_SUB, flags, count, destination, stream, err);
        rc != 0) {
        return rc;
    }
    auto *view = (flags & caller_storage) ? static_cast<view_sub *>(destination) : *static_cast<view_sub **>(destination);
    if (view != nullptr) {
        derive_named_objects(view);
    }
    return 0;
}

// The list of named objects belongs to the view; the rest is the "view sub" record's.
void release_view(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t count, void *value) {
    auto *view = static_cast<view_sub *>(value);
    if (view == nullptr) {
        return;
    }
    std::free(view->derived_objects);
    view->derived_objects = nullptr;
    view->derived_object_count = 0;
    release_value(protocol, KXVP_VIEW_SUB, flags, count, view);
}

// ---- ts list -------------------------------------------------------------------------------------

// Points every series of a list back at the list, where it lies now.
void link_series_to_list(ts_list_sub *list) {
    if (list == nullptr || list->ts_objs == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < list->ts_obj_count; ++i) {
        if (list->ts_objs[i] != nullptr) {
            list->ts_objs[i]->owner_list = list; // a link back, not owned
        }
    }
}

int encode_ts_list(const rpc_protocol *protocol, const rpc_peer_encodings *peer, message_stream *stream,
                   std::uint32_t flags, std::int32_t count, const void *value, err_obj *err) {
    return Rpc::rpcdl_call_type_codec(protocol, peer, KXVP_TS_LIST_SUB, stream, flags, count, value, err);
}

int decode_ts_list(const rpc_protocol *protocol, const rpc_peer_encodings *peer, std::uint32_t flags,
                   std::int32_t *count, void *destination, message_stream *stream, err_obj *err) {
    if (const int rc = Rpc::rpcdl_decode_value(protocol, peer, KXVP_TS_LIST_SUB, flags, count, destination, stream, err);
        rc != 0) {
        return rc;
    }
    auto *list = (flags & caller_storage) ? static_cast<ts_list_sub *>(destination)
                                          : *static_cast<ts_list_sub **>(destination);
    link_series_to_list(list);
    return 0;
}

void release_ts_list(const rpc_protocol *protocol, std::uint32_t flags, std::int32_t count, void *value) {
    release_value(protocol, KXVP_TS_LIST_SUB, flags, count, value);
}

} // namespace

void link_inline_records(std::uint32_t type, void *block, std::int32_t count) {
    if (type != KXVP_TS_LIST || block == nullptr) {
        return;
    }
    auto *lists = static_cast<ts_list_sub *>(block);
    for (std::int32_t i = 0; i < count; ++i) {
        link_series_to_list(&lists[i]);
    }
}

int register_kxvp_handwritten_types() {
    struct Entry {
        std::uint32_t type;
        Rpc::rpc_encode_fn encode;
        Rpc::rpc_decode_fn decode;
        Rpc::rpc_release_fn release;
    };
    const Entry entries[] = {
        {KXVP_VIEW, &encode_view, &decode_view, &release_view},
        {KXVP_PALETTE, &encode_palette, &decode_palette, &release_palette},
        {KXVP_TYPED_DATA, &encode_typed_data, &decode_typed_data, &release_typed_data},
        {KXVP_TS_LIST, &encode_ts_list, &decode_ts_list, &release_ts_list},
        {KXVP_GRAPH_MAP_DBOBJ, &encode_graph_map, &decode_graph_map, &release_graph_map},
    };
    for (const Entry &e : entries) {
        if (const int rc = Rpc::rpcdl_register_type_codec(e.type, 1, e.encode, e.decode, e.release); rc != 0) {
            return rc;
        }
    }
    return detail::register_column_codec();
}

} // namespace Vantrel::Protocol

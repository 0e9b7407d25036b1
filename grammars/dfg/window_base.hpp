// The windows of a DFG script: the output nodes that turn the columns reaching them into a result
// table.
//
//     detail-window id=0 node-id=8 {
//         column "Region"
//         other-columns
//     }
//     internal-window node-id=5 {
//         clear-arrangeinfo
//         column "Sales"
//     }
//     prejoin-window node-id=6
//
// An external window ("detail-window", "window") delivers its table to the caller under its "id";
// an internal window ("internal-window", "aux-table") keeps it for later nodes. Their listed
// columns are "column" children; "other-columns" adds every other column of the input.
#pragma once

#include "grammars/dfg/node.hpp"

#include <cstdint>
#include <vector>

namespace Vantrel::Grammars::DFG {

class WindowColumn;

class WindowBase : public DfgFamily<WindowBase, Output> {
public:
    static constexpr std::uint32_t kind_number = NodeKind::window_base;
    static constexpr const auto &keywords = window_keywords;
    using DfgFamily::DfgFamily;

    // The "column" children, possibly none.
    std::vector<std::unique_ptr<WindowColumn>> columns() const;
    bool other_columns() const;

    // Replaces the "column" children by the given columns, where the first stood.
    void set_columns(std::vector<std::unique_ptr<WindowColumn>> columns);
    // Adds a column of that name right after the last one, or at the end.
    void add_column(const std::string &name);
    void set_other_columns(bool other_columns);
};

// "detail-window" and "window": the windows delivered to the caller.
class ExternalWindow : public DfgFamily<ExternalWindow, WindowBase> {
public:
    static constexpr std::uint32_t kind_number = NodeKind::external_window;
    static constexpr const auto &keywords = external_window_keywords;
    // "id", a required integer; "column" children; the flag "other-columns".
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // The window id.
    std::int64_t id() const;
    // Replaces "id" (the new attribute goes last).
    void set_id(std::int64_t id);

protected:
    // The builders' step: "id", carrying the tag's origin.
    static void _init(SDL::SDLTag &tag, std::int64_t id);
};

class DetailWindow : public TagClass<DetailWindow, ExternalWindow> {
public:
    static inline const std::string keyword = "detail-window";
    static constexpr std::uint32_t kind_number = NodeKind::detail_window;
    using TagClass::TagClass;

    static std::unique_ptr<DetailWindow> create(std::int64_t id);
    static std::unique_ptr<DetailWindow> create(Origin origin, std::int64_t id);
};

// "internal-window" (and "aux-table", which builds on it).
class InternalWindow : public TagClassWithSubclasses<InternalWindow, WindowBase> {
public:
    static inline const std::string keyword = "internal-window";
    static constexpr std::uint32_t kind_number = NodeKind::internal_window;
    static constexpr const auto &keywords = internal_window_keywords;
    // The flag "clear-arrangeinfo", "column" children, the flag "other-columns".
    static const TagGrammar &grammar();
    using TagClassWithSubclasses::TagClassWithSubclasses;

    bool clear_arrangeinfo() const;
    void set_clear_arrangeinfo(bool clear);

    static std::unique_ptr<InternalWindow> create();
    static std::unique_ptr<InternalWindow> create(Origin origin);
};

// "prejoin-window": a window that join planning puts into a graph; it carries nothing.
class PrejoinWindow : public TagClass<PrejoinWindow, WindowBase> {
public:
    static inline const std::string keyword = "prejoin-window";
    static constexpr std::uint32_t kind_number = NodeKind::prejoin_window;
    using TagClass::TagClass;

    static std::unique_ptr<PrejoinWindow> create() { return _built(_new_tag()); }
};

} // namespace Vantrel::Grammars::DFG

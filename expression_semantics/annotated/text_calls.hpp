// The call classes of the text functions: character codes and digests (ascii, chr, blake2),
// case and white-space transforms, padding, substrings and scanning, searching (index, rindex,
// the regular expressions), edit distances, phonetic codes, the time texts (time_string,
// timevalue, format_timevalue), string() and the string_agg summary.
//
// The text work is done by the run-time functions that compiled expressions call too, so both
// give the same texts; lengths and positions count UTF-16 code units. A text result that is empty
// is the null string.
//
// Over a string column, a text call whose other arguments are constants computes its value once
// per distinct string id (TextMemoCall), not once per row.
#pragma once

#include "expression_semantics/annotated/node_making.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

// The base of the text calls whose value depends on nothing but their argument values. In batch
// evaluation over value("s") of a string column, with every other argument a constant, the value
// of each distinct string id is computed on its first row and reused for the later rows of the
// batch context (across batches); a value whose computation logs is computed on every row, so
// the log lines are those of the row path.
class TextMemoCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    // The row path's value of the call for the argument values (the first a text, null or unknown):
    // the argument rule and combine; calls that evaluate their own arguments give their own rule.
    virtual Value value_for(InterpreterColumnContext &context, const std::vector<Value> &values) const;
};

// ---- character codes, digests, distances ----

// ascii(t): the first byte of the UTF-8 text read as a signed byte.
class AnnotatedAsciiCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// chr(n): the character of a code 1..255 (128, 133, 153: euro sign, ellipsis, trade mark sign);
// 0 gives null, any other number unknown.
class AnnotatedChrCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

class AnnotatedCapitalizeCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// blake2(t): the Base64 text of the BLAKE2b-512 digest of the bytes (88 characters).
class AnnotatedBlake2Call : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// damerau(a, b) and levenshtein(a, b): edit distances in UTF-16 code units; against a null text,
// the other's length in UTF-16 code units.
class AnnotatedDamerauCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

class AnnotatedLevenshteinCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// length(t), evaluating its own argument: UTF-16 code units; null gives 0.
class AnnotatedLengthCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    Value value_for(InterpreterColumnContext &context, const std::vector<Value> &values) const override;
};

// ---- transforms ----

// One class per transform of the text (and its constant arguments), by function name: lower,
// upper, translate, ltrim, rtrim, trim, map_filename, reverse, replace, soundex.
class AnnotatedLowerCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedUpperCall : public AnnotatedLowerCall {
public:
    using AnnotatedLowerCall::AnnotatedLowerCall;
};
class AnnotatedTranslateCall : public AnnotatedLowerCall {
public:
    using AnnotatedLowerCall::AnnotatedLowerCall;
};

class AnnotatedLtrimCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedRtrimCall : public AnnotatedLtrimCall {
public:
    using AnnotatedLtrimCall::AnnotatedLtrimCall;
};
class AnnotatedTrimCall : public AnnotatedLtrimCall {
public:
    using AnnotatedLtrimCall::AnnotatedLtrimCall;
};
class AnnotatedMapFilenameCall : public AnnotatedLtrimCall {
public:
    using AnnotatedLtrimCall::AnnotatedLtrimCall;
};
class AnnotatedReverseCall : public AnnotatedLtrimCall {
public:
    using AnnotatedLtrimCall::AnnotatedLtrimCall;
};
class AnnotatedReplaceCall : public AnnotatedLtrimCall {
public:
    using AnnotatedLtrimCall::AnnotatedLtrimCall;
};
class AnnotatedSoundexCall : public AnnotatedLtrimCall {
public:
    using AnnotatedLtrimCall::AnnotatedLtrimCall;
};
class AnnotatedDmetaphoneAltCall : public AnnotatedLtrimCall {
public:
    using AnnotatedLtrimCall::AnnotatedLtrimCall;
};

// dmetaphone(t): the primary code; dmetaphone(a, b): whether the texts share a code.
class AnnotatedDmetaphoneCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// ---- padding, substrings, scanning, counting ----

// lpad(t, n[, pad]) and rpad(...): a null pad logs "<name>() got a null padding string", a null
// length "<name>() got a null pad length" (unknown); a length outside 0..2^31-1 is unknown.
class AnnotatedLpadCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedRpadCall : public AnnotatedLpadCall {
public:
    using AnnotatedLpadCall::AnnotatedLpadCall;
};

// substr(t, start[, length]): "<name>() got a null position" / "() got a null length".
class AnnotatedSubstrCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// scan(t, n[, delimiters]): the n-th token; "() got a null string to scan for" / "() got a null
// token number".
class AnnotatedScanCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// token_count(t[, delimiters]): a null text counts 0; a null delimiter set logs "() got a null
// string to scan for".
class AnnotatedTokenCountCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// index(t, s) and rindex(t, s): 1-based UTF-16 position of the first (last) occurrence; 0 when
// absent, when either text is empty or one is null.
class AnnotatedIndexCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedRindexCall : public AnnotatedIndexCall {
public:
    using AnnotatedIndexCall::AnnotatedIndexCall;
};

// ---- regular expressions ----

// regexp(t, re[, ci]): a search anywhere in the text; a null pattern or one that does not compile
// gives unknown.
class AnnotatedRegexpCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
// The class made for every regexp call: not nullable when the pattern cannot be null.
class SpecialAnnotatedRegexpCall : public AnnotatedRegexpCall {
public:
    using AnnotatedRegexpCall::AnnotatedRegexpCall;
    void type_expression(AnnotationBaton &baton) override;
};
// confluxer_regexp: regexp in the dialect where ( ) + ? { | } stand for themselves.
class AnnotatedConfluxerRegexpCall : public AnnotatedRegexpCall {
public:
    using AnnotatedRegexpCall::AnnotatedRegexpCall;
};
class SpecialAnnotatedConfluxerRegexpCall : public AnnotatedConfluxerRegexpCall {
public:
    using AnnotatedConfluxerRegexpCall::AnnotatedConfluxerRegexpCall;
    void type_expression(AnnotationBaton &baton) override;
};

// regexp_value(t, re[, ci]) (and confluxer_regexp_value): the first match; regexp_subst(t, re,
// replacement[, ci]): every match replaced.
class AnnotatedRegexpValueCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};
class AnnotatedConfluxerRegexpValueCall : public AnnotatedRegexpValueCall {
public:
    using AnnotatedRegexpValueCall::AnnotatedRegexpValueCall;
};
class AnnotatedRegexpSubstCall : public AnnotatedRegexpValueCall {
public:
    using AnnotatedRegexpValueCall::AnnotatedRegexpValueCall;
};

// ---- values as text, time texts ----

// string(v): the default text of the value; a string argument keeps its type.
class AnnotatedStringCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// time_string(dt): "HH:MM:SS" of the time of day.
class AnnotatedTimeStringCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// timevalue(t[, format]) or timevalue(dt): seconds of an "h:m:s" text or of a time of day; a null
// text with a format is unknown.
class AnnotatedTimevalueCall : public TextMemoCall {
public:
    using TextMemoCall::TextMemoCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// format_timevalue(seconds[, format]): a null number is unknown.
class AnnotatedFormatTimevalueCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// string_agg(e[, delimiter[, final delimiter | include_nulls[, include_nulls]]]): the distinct
// texts of the group, joined in collation order; more than 10 MiB logs and gives unknown.
class AnnotatedStringAggCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    using AnnotatedFunctionCall::evaluate_impl;
};

// The string type of the text typing: 4-byte codes, nullable, making new strings.
Table::ColumnType text_result_type();

void register_text_call_classes(AnnotatedCallFactories &factories);

} // namespace Vantrel::ExpressionSemantics::Evaluator

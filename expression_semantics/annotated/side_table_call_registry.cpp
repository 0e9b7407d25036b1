// The registration of the summary, side-table and previous-row call classes.
#include "expression_semantics/annotated/fold_calls.hpp"
#include "expression_semantics/annotated/previous_row_calls.hpp"
#include "expression_semantics/annotated/side_table_calls.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

void register_summary_and_side_table_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "min", &make_annotated_call<AnnotatedMinCall>);
    register_call_class(factories, "max", &make_annotated_call<AnnotatedMaxCall>);
    register_call_class(factories, "sum", &make_annotated_call<AnnotatedSumCall>);
    register_call_class(factories, "mul", &make_annotated_call<AnnotatedMulCall>);
    register_call_class(factories, "abs", &make_annotated_call<AnnotatedAbsCall>);
    register_call_class(factories, "age", &make_annotated_call<AnnotatedAgeCall>);
    register_call_class(factories, "row_count", &make_annotated_call<AnnotatedRowCountCall>);
    register_call_class(factories, "row_number", &make_annotated_call<AnnotatedRowNumberCall>);
    register_call_class(factories, "some", &make_annotated_call<AnnotatedSomeCall>);

    register_call_class(factories, "dimaverage", &make_annotated_call<AnnotatedDimaverageCall>);
    register_call_class(factories, "dimfirst", &make_annotated_call<AnnotatedDimfirstCall>);
    register_call_class(factories, "dimgeomean", &make_annotated_call<AnnotatedDimgeomeanCall>);
    register_call_class(factories, "dimlast", &make_annotated_call<AnnotatedDimlastCall>);
    register_call_class(factories, "dimmax", &make_annotated_call<AnnotatedDimmaxCall>);
    register_call_class(factories, "dimmedian", &make_annotated_call<AnnotatedDimmedianCall>);
    register_call_class(factories, "dimmin", &make_annotated_call<AnnotatedDimminCall>);
    register_call_class(factories, "dimmode", &make_annotated_call<AnnotatedDimmodeCall>);
    register_call_class(factories, "dimpercentile", &make_annotated_call<AnnotatedDimpercentileCall>);
    register_call_class(factories, "dimstddev", &make_annotated_call<AnnotatedDimstddevCall>);
    register_call_class(factories, "dimstddevp", &make_annotated_call<AnnotatedDimstddevpCall>);
    register_call_class(factories, "dimsum", &make_annotated_call<AnnotatedDimsumCall>);
    register_call_class(factories, "dimintercept", &make_annotated_call<AnnotatedDiminterceptCall>);
    register_call_class(factories, "dimslope", &make_annotated_call<AnnotatedDimslopeCall>);
    register_call_class(factories, "dimcount", &make_annotated_call<AnnotatedDimcountCall>);
    register_call_class(factories, "_squashcount", &make_annotated_call<AnnotatedInternalSquashcountCall>);
    register_call_class(factories, "_squashmax", &make_annotated_call<AnnotatedInternalSquashmaxCall>);
    register_call_class(factories, "_squashmin", &make_annotated_call<AnnotatedInternalSquashminCall>);
    register_call_class(factories, "argmax", &make_annotated_call<AnnotatedArgmaxCall>);
    register_call_class(factories, "argmin", &make_annotated_call<AnnotatedArgminCall>);
    register_call_class(factories, "change_dim", &make_annotated_call<AnnotatedChangeDimCall>);
    register_call_class(factories, "parent", &make_annotated_call<AnnotatedParentCall>);
    register_call_class(factories, "rank", &make_annotated_call<AnnotatedRankCall>);
    register_call_class(factories, "rank_in", &make_annotated_call<AnnotatedRankInCall>);
    register_call_class(factories, "top", &make_annotated_call<AnnotatedTopCall>);
    register_call_class(factories, "squash", &make_annotated_call<AnnotatedSquashCall>);
    register_call_class(factories, "squash_right", &make_annotated_call<AnnotatedSquashRightCall>);

    register_call_class(factories, "_previous", &make_annotated_call<AnnotatedInternalPreviousCall>);
    register_call_class(factories, "_previous_slot", &make_annotated_call<SpecialAnnotatedInternalPreviousSlotCall>);
    register_call_class(factories, "on_previous_row", &make_annotated_call<SpecialAnnotatedOnPreviousRowCall>);
    register_call_class(factories, "previous", &make_annotated_call<AnnotatedPreviousCall>);
    register_call_class(factories, "_output_value", &make_annotated_call<SpecialAnnotatedInternalOutputValueCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator

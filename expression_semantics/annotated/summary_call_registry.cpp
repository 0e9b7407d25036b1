// The registration of the summary, side-table and previous-row call classes.
#include "expression_semantics/annotated/summary_calls.hpp"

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
}

} // namespace Vantrel::ExpressionSemantics::Evaluator

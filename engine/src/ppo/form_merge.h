// Merging the source's interactive form into the target's after page
// import: form settings the target lacks, default resources by name within
// each category, the calculation order of copied fields, and the copied
// top-level fields, renamed where their names clash.
#ifndef VY_PPO_FORM_MERGE_H
#define VY_PPO_FORM_MERGE_H

#include "ppo/object_copier.h"

namespace vy {
namespace ppo {

// Merges the form of source into target's AcroForm (created when missing)
// and appends the copied top-level fields to its Fields, in ascending
// object-number order. A copied field whose name a top-level field of the
// target already has gets the first free name made of it and a number
// ("Name1", "Name2", ...), so no two fields share a value. True when Fields
// received an entry. Throws EngineError.
bool mergeForm(fz_context *ctx, pdf_document *source, pdf_document *target, ObjectCopier &copier);

} // namespace ppo
} // namespace vy

#endif

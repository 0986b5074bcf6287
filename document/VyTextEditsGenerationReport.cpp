/*
 * Gathers page reports into one by merge(), which adds an issue only when its kind is not yet
 * held.
 */
#include "VyTextEditsGenerationReport.h"

#include <algorithm>

bool VyTextEditsGenerationReport::containsOnly(int p_kind) const
{
    // An empty list would otherwise pass the loop and return true.
    if (issues.isEmpty())
        return false;
    for (const VyTextEditsGenerationIssue &issue : issues) {
        if (issue.kind != p_kind)
            return false;
    }
    return true;
}

void VyTextEditsGenerationReport::merge(const VyTextEditsGenerationReport &p_other)
{
    code = qMax(code, p_other.code);
    for (const VyTextEditsGenerationIssue &issue : p_other.issues) {
        // For kind 2, flags 0x1 and 0x8 combine to 0x9; other repeated kinds are dropped.
        auto same = std::find_if(issues.begin(), issues.end(),
                                 [&](const VyTextEditsGenerationIssue &p_own) { return p_own.kind == issue.kind; });
        if (same == issues.end())
            issues.append(issue);
        else if (issue.kind == VyTextEditsGenerationIssue::MissingInformation)
            same->flags |= issue.flags;
    }
    for (auto it = p_other.substitutedFonts.cbegin(); it != p_other.substitutedFonts.cend(); ++it)
        substitutedFonts.insert(it.key(), it.value());
    // Copies the pointers, not the documents.
    documents += p_other.documents;
}

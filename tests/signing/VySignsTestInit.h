#pragma once

// The start of the sign tests: the interaction library with its tools, the
// Liberation fonts, the text layout, the signing library installed, and the
// application's sign template list kept in the given store file.

#include "../interaction/VyInteractionTestUtil.h"

#include "VyPDFSignTemplate.h"
#include "VySigning.h"

#include "VyApplication.h"
#include "VyPDFTextLayout.h"

#include "../common/VyFontLayerTestUtil.h"

#include <memory>

inline VyPDFSignTemplateList *vySignsTestInit(const QString &p_store)
{
    vyInteractionTestInit();
    VyFontLayerTest::startOnLiberation();
    VyPDFTextLayout::install();
    VySigning::install(nullptr);
    VyApplication::instance()->setSignTemplateListFactory(
            [p_store] { return std::make_shared<VyPDFSignTemplateList>(p_store); });
    return VyApplication::instance()->signTemplateList();
}

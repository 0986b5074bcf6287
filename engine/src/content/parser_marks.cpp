// The marked-content operators: the marks the objects inside a sequence
// carry.
#include "content/parser_impl.h"

namespace vy {
namespace content {
namespace parsing {

void Parser::beginMark(std::shared_ptr<MarkItem> item)
{
    MarkList l = markStack.back();
    l.push_back(std::move(item));
    markStack.push_back(std::move(l));
    ++mDepth;
}

// "BMC": the writer's own clipping-text sequence (and whatever nests in
// it) is counted apart; any other tag opens a mark.
void Parser::beginMarkedContent()
{
    if (clipOnlyDepth > 0 || name(0) == kTextClipTag) {
        ++clipOnlyDepth;
        return;
    }
    auto item = std::make_shared<MarkItem>();
    item->name = name(0);
    beginMark(std::move(item));
}

// "BDC": the properties are named in the resources or given inline.
void Parser::beginMarkedContentWithProperties()
{
    const Operand *p = top(0);
    std::shared_ptr<MarkItem> item;
    if (p && p->kind == Operand::Name) {
        pdf_obj *prop = resource("Properties", p->str);
        if (prop) {
            item = std::make_shared<MarkItem>();
            item->params = ObjRef::keep(prop);
            item->propName = p->str;
        }
    } else if (p && p->kind == Operand::Obj && pdf_is_dict(ctx, p->obj.get())) {
        item = std::make_shared<MarkItem>();
        item->params = p->obj;
    }
    if (item) {
        item->name = name(1);
        beginMark(std::move(item));
    }
}

void Parser::endMarkedContent()
{
    if (clipOnlyDepth > 0) {
        --clipOnlyDepth;
        return;
    }
    if (markStack.size() > 1) {
        markStack.pop_back();
        --mDepth;
    }
}

} // namespace parsing
} // namespace content
} // namespace vy

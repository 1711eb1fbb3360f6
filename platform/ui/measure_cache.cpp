/*
 * Remembers, for one layout, the size each node chose and the content built for it, so that
 * repeated questions are not worked out again. Nodes ask the cache before measuring and store the
 * answer after. Keys hold node addresses together with the proposal, stack axis and scope; a scope
 * number stands for a changed context. Nodes are pinned before their addresses are stored.
 */
#include "platform/ui/measure_cache.h"

#include "platform/ui/view_node.h"

namespace platform::ui {
namespace {

std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashLength(const ProposedLength& length) {
  return combine(static_cast<std::size_t>(length.kind()), std::hash<double>{}(length.valueOr(0)));
}

}  // namespace

Size ViewNode::sizeThatFits(const ProposedSize& proposal, const LayoutContext& context) const {
  MeasureCache* cache = context.cache;
  if (!cache) return measure(proposal, context);
  if (const auto* known = cache->find(*this, proposal, context); known && known->size) return *known->size;
  Size size = measure(proposal, context);
  // Looked up only now, as measuring may have added entries for nodes below. A node that cannot be
  // pinned gets no entry and is measured again each time.
  if (auto* entry = cache->entry(*this, proposal, context)) entry->size = size;
  return size;
}

LayoutContext LayoutContext::changedBy(const ViewNode& changer) const {
  LayoutContext changed = *this;
  // Without a cache there are no keys to keep apart, so the scope stays as it was.
  if (cache) changed.scope = cache->scopeBelow(scope, changer);
  return changed;
}

std::size_t MeasureCache::KeyHash::operator()(const Key& key) const {
  std::size_t seed = std::hash<const ViewNode*>{}(key.node);
  seed = combine(seed, hashLength(key.proposal.width));
  seed = combine(seed, hashLength(key.proposal.height));
  seed = combine(seed, static_cast<std::size_t>(key.stackAxis) + 1);
  return combine(seed, key.scope);
}

MeasureCache::Key MeasureCache::keyOf(const ViewNode& node, const ProposedSize& proposal,
                                      const LayoutContext& context) const {
  return {&node, proposal, context.stackAxis ? static_cast<int>(*context.stackAxis) : -1, context.scope};
}

// Holds a shared pointer to the node so that its address cannot be reused by another node while
// keys refer to it. Fails for a node that no shared pointer owns.
bool MeasureCache::pin(const ViewNode& node) {
  if (pinned_.contains(&node)) return true;
  std::shared_ptr<const ViewNode> owner = node.weak_from_this().lock();
  if (!owner) return false;
  pinned_.emplace(&node, std::move(owner));
  return true;
}

MeasureCache::Entry* MeasureCache::entry(const ViewNode& node, const ProposedSize& proposal,
                                         const LayoutContext& context) {
  if (!pin(node)) return nullptr;
  return &entries_[keyOf(node, proposal, context)];
}

const MeasureCache::Entry* MeasureCache::find(const ViewNode& node, const ProposedSize& proposal,
                                              const LayoutContext& context) const {
  auto found = entries_.find(keyOf(node, proposal, context));
  return found == entries_.end() ? nullptr : &found->second;
}

std::size_t MeasureCache::scopeBelow(std::size_t parent, const ViewNode& changer) {
  if (!pin(changer)) return ++lastScope_;  // a changer that cannot be kept alive gets a scope of its own
  // The same parent and changer get the same number again, so measuring and placing share entries.
  // With the last scope at 4, a new pair gets 5; asked again, it still gets 5 and the counter
  // stays.
  auto [found, inserted] = scopes_.try_emplace({parent, &changer}, lastScope_ + 1);
  if (inserted) ++lastScope_;
  return found->second;
}

std::shared_ptr<const ViewNode> MeasureCache::content(
    const ViewNode& node, std::size_t scope, const std::function<std::shared_ptr<const ViewNode>()>& build) {
  if (!pin(node)) return build();
  auto found = contents_.find({&node, scope});
  // Later calls get the pointer built first; fresh nodes would have new addresses and miss the
  // sizes already cached for them.
  if (found == contents_.end()) found = contents_.emplace(std::make_pair(&node, scope), build()).first;
  return found->second;
}

}  // namespace platform::ui

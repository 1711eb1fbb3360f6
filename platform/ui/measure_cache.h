#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/proposed_size.h"
#include "platform/ui/view_node.h"

namespace platform::ui {

// What one layout pass remembers, so that a node asked the same proposal twice computes once (step 2 of the
// protocol in view_node.h). Entries are keyed by the node, the proposal, the enclosing stack's axis and the
// environment scope; every node with an entry is kept alive for the pass, so no address is reused for another
// node while its answers are remembered.
class MeasureCache {
 public:
  // What a node's answer for one proposal left: its size (once measured) and what `place` may reuse.
  struct Entry {
    std::optional<Size> size;
    std::any detail;
  };

  // The entry of `node` for `proposal` in `context`, created empty; none for a node that no shared pointer
  // owns (it cannot be kept alive, so nothing is remembered for it).
  Entry* entry(const ViewNode& node, const ProposedSize& proposal, const LayoutContext& context);
  // The entry if one exists.
  const Entry* find(const ViewNode& node, const ProposedSize& proposal, const LayoutContext& context) const;

  // The scope below `changer`, which changes the environment of scope `parent`: the same pair always gives
  // the same scope, so a subtree under the same chain of changes shares its answers.
  std::size_t scopeBelow(std::size_t parent, const ViewNode& changer);

  // The content `node` built for scope `scope`, building it once with `build`.
  std::shared_ptr<const ViewNode> content(const ViewNode& node, std::size_t scope,
                                          const std::function<std::shared_ptr<const ViewNode>()>& build);

 private:
  struct Key {
    const ViewNode* node;
    ProposedSize proposal;
    int stackAxis;  // -1: none
    std::size_t scope;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  Key keyOf(const ViewNode& node, const ProposedSize& proposal, const LayoutContext& context) const;
  bool pin(const ViewNode& node);

  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::map<std::pair<std::size_t, const ViewNode*>, std::size_t> scopes_;
  std::map<std::pair<const ViewNode*, std::size_t>, std::shared_ptr<const ViewNode>> contents_;
  std::unordered_map<const ViewNode*, std::shared_ptr<const ViewNode>> pinned_;
  std::size_t lastScope_ = 0;  // scope 0 is the environment the pass starts with
};

// Keeps `detail` with `node`'s answer for `proposal`, for its `place` to reuse (a text its lines, a stack its
// solution); nothing without a cache.
template <class T>
void keepDetail(const ViewNode& node, const ProposedSize& proposal, const LayoutContext& context, T detail) {
  if (!context.cache) return;
  if (MeasureCache::Entry* entry = context.cache->entry(node, proposal, context))
    entry->detail = std::move(detail);
}

// What `keepDetail` kept for the same node, proposal and context, if anything.
template <class T>
const T* keptDetail(const ViewNode& node, const ProposedSize& proposal, const LayoutContext& context) {
  const MeasureCache::Entry* entry = context.cache ? context.cache->find(node, proposal, context) : nullptr;
  return entry ? std::any_cast<T>(&entry->detail) : nullptr;
}

}  // namespace platform::ui

#include "controllers/keyed_list_model.h"

std::vector<bool> KeyedListModel::stayMask(const std::vector<int> &order) {
    // Patience sorting: tails[k] is the index of the smallest tail of an increasing run of
    // length k + 1; prev links each element to its predecessor in its run.
    const int n = int(order.size());
    std::vector<int> tails;
    std::vector<int> prev(n, -1);
    for (int i = 0; i < n; ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), order[i],
                                   [&order](int idx, int value) { return order[idx] < value; });
        if (it != tails.begin())
            prev[i] = *(it - 1);
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> mask(n, false);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = prev[i])
        mask[i] = true;
    return mask;
}

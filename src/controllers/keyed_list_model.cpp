/*
 * Works out which current rows can stay put and where the others land, without touching a model.
 * The mask from stayMask feeds finalLabels, and both feed liveLabels, so they run in that order.
 * The results depend on the arguments alone.
 */
#include "controllers/keyed_list_model.h"

std::vector<bool> KeyedListModel::stayMask(const std::vector<int> &order) {
    // Patience sorting: tails[k] is the index of the smallest tail of an increasing run of
    // length k + 1; prev links each element to its predecessor in its run.
    const int n = int(order.size());
    std::vector<int> tails;
    std::vector<int> prev(n, -1);
    for (int i = 0; i < n; ++i) {
        // For order {2, 0, 1, 3}, value 0 replaces 2 as the tail, then 1 and 3 extend the run, so
        // rows 1 to 3 stay and row 0 moves.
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

std::vector<qint64> KeyedListModel::finalLabels(const std::vector<int> &curOf,
                                                const std::vector<bool> &stays) {
    const int n = int(curOf.size());
    std::vector<qint64> finalLabel(n);
    qint64 anchor = 0;
    qint64 chain = 0;
    for (int t = 0; t < n; ++t) {
        // With n = 3, curOf {1, -1, 0} and only row 1 staying, the labels are 10, 11 and 12.
        if (curOf[t] >= 0 && stays[curOf[t]]) {
            anchor = initialLabel(curOf[t], n);
            chain = 0;
            finalLabel[t] = anchor;
        } else {
            finalLabel[t] = anchor + ++chain;
        }
    }
    return finalLabel;
}

KeyedListModel::LabelCounter KeyedListModel::liveLabels(const std::vector<qint64> &finalLabel,
                                                        const std::vector<int> &curOf,
                                                        const std::vector<bool> &stays) {
    const int n = int(curOf.size());
    const int m = int(stays.size());
    std::vector<qint64> universe;
    universe.reserve(m + n);
    for (int i = 0; i < m; ++i)
        universe.push_back(initialLabel(i, n));
    for (int t = 0; t < n; ++t) {
        if (!(curOf[t] >= 0 && stays[curOf[t]]))
            universe.push_back(finalLabel[t]);
    }
    // The counter finds slots by binary search, so the full label set must be sorted before
    // anything is added.
    std::sort(universe.begin(), universe.end());
    LabelCounter live(universe);
    for (int i = 0; i < m; ++i)
        live.add(initialLabel(i, n), 1);
    return live;
}

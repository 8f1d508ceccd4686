"""Doubly linked lists of nodes in next/prev arrays."""
import numpy as np
import pytest

import fragments as fr
from helpers import i32, index_message


def lists(first=(0, 1, 2, 3, 4), second=(5, 6), size=8):
    """next/prev arrays holding the given lists; other nodes are -9."""
    nxt, prv = np.full(size, -9, np.int32), np.full(size, -9, np.int32)
    for nodes in (first, second):
        for a, b in zip(nodes, nodes[1:]):
            nxt[a], prv[b] = b, a
        if nodes:
            nxt[nodes[-1]], prv[nodes[0]] = -1, -1
    return nxt, prv


def walk(head, nxt, prv):
    """The nodes of the list from head, checking every back link."""
    nodes, before = [], -1
    while head >= 0:
        assert prv[head] == before
        nodes.append(head)
        before, head = head, nxt[head]
    return nodes


def test_chain_writes_only_the_inner_links():
    nxt, prv = np.arange(10, dtype=np.int32), np.arange(10, dtype=np.int32)
    assert fr._c_closure_656(2, 5, nxt, prv) is None
    assert nxt.tolist() == [0, 1, 3, 4, 4, 5, 6, 7, 8, 9]
    assert prv.tolist() == [0, 1, 2, 2, 3, 5, 6, 7, 8, 9]
    fr._c_closure_656(7, 8, nxt, prv)
    assert nxt[7] == 7 and prv[7] == 7
    nxt, prv = np.full(4, -9, np.int32), np.full(4, -9, np.int32)
    fr._c_closure_650(4, nxt, prv)
    assert nxt.tolist() == [1, 2, 3, -9] and prv.tolist() == [-9, 0, 1, 2]
    with pytest.raises(ValueError, match="too short in argument 'next'"):
        fr._c_closure_650(6, nxt, prv)


@pytest.mark.parametrize("start,maxnode,n,node,largest", [
    (0, -1, 0, 0, -1),      # n <= 1: start, nothing read
    (3, -1, 1, 3, -1),
    (0, -1, 3, 2, 2),
    (1, 10, 4, 4, 10),      # maxnode above every node
    (2, 0, 3, 4, 4),
])
def test_walks(start, maxnode, n, node, largest):
    nxt, _ = lists()
    assert fr._c_closure_655(start, nxt if n > 1 else None, n) == node
    assert fr._c_closure_654(start, maxnode, nxt if n > 1 else None, n) == (node, largest)


def test_segment_copies_agree_and_only_one_reads_the_follower():
    nxt, _ = lists()
    t653, t652 = np.full(6, -9, np.int32), np.full(6, -9, np.int32)
    assert fr._c_closure_653(1, nxt, 3, 2, t653) is None
    assert fr._c_closure_652(1, nxt, 3, 2, t652) == 4
    assert t653.tolist() == t652.tolist() == [-9, -9, 1, 2, 3, -9]
    # The tail's next is -1; 653 never reads past the last written node.
    assert fr._c_closure_652(3, nxt, 2, 0, t652) == -1
    assert fr._c_closure_652(2, nxt, 0, 0, t652) == 2


def test_move_segment_from_the_middle_to_the_front_of_another_list():
    nxt, prv = lists()
    assert fr._c_closure_651(5, 0, 1, 6, nxt, 2, 2, prv) == (1, 0, 6, 4)
    assert walk(0, nxt, prv) == [0, 3, 4]
    assert walk(1, nxt, prv) == [1, 2, 5, 6]


def test_move_segment_that_starts_its_list():
    nxt, prv = lists()
    assert fr._c_closure_651(5, 0, 0, 6, nxt, 2, 2, prv) == (0, 2, 6, 4)
    assert walk(2, nxt, prv) == [2, 3, 4]
    assert walk(0, nxt, prv) == [0, 1, 5, 6]


def test_move_whole_list_into_an_empty_one():
    nxt, prv = lists(second=())
    assert fr._c_closure_651(-1, 0, 0, -1, nxt, 0, 5, prv) == (0, -1, 4, 5)
    assert walk(0, nxt, prv) == [0, 1, 2, 3, 4]


def test_move_with_a_broken_link_writes_nothing():
    nxt, prv = lists()
    prv[1] = 99
    before = nxt.copy(), prv.copy()
    with pytest.raises(ValueError, match=index_message("next")):
        fr._c_closure_651(5, 0, 1, 6, nxt, 2, 2, prv)
    assert nxt.tolist() == before[0].tolist() and prv.tolist() == before[1].tolist()

//----------------------------------------------------------------------------
// kr_containers.h - every container of the kernel: ids and pairs, memory
// views, growable arrays, slot and chunked arrays, hash maps.
//----------------------------------------------------------------------------
#pragma once

#include "layer_0/kr_containers/kr_containers_defs.h"
#include "layer_0/kr_containers/kr_memoryviews.h"
#include "layer_0/kr_containers/kr_containers_array.h"
#include "layer_0/kr_containers/kr_containers_slotarray.h"
#include "layer_0/kr_containers/kr_containers_hash.h"

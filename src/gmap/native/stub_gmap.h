// The native G-map layer's own functions: the record behind every map
// handle, normal forms and freezing, map creation and copying, primitive
// shapes, cell insertion, creation and removal, and the Moka files.
//
// These functions work on kernel darts that their callers have checked
// (live darts of the given map: stub_gmap_ml.h does it for the interpreter).
// Every refusal is checked before the map changes and raised as LayerError,
// so a refused operation leaves the map as it was, and no argument reaches
// a kernel precondition (a kernel assertion).
//
// Normal forms. The normal form of a cell of dimension 0 to 3 is its dart
// of lowest serial number (the oldest one), so that it does not depend on
// where darts were allocated. normAll stores it in the cell's darts, in the
// slots DI_Norm; every function here that changes a map's darts or links
// clears the map's norms_valid, and normalForm then finds the cell's lowest
// dart by a walk instead of reading a slot that may be stale.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "gmap/kernel/gmap_vertex.h"

namespace Stub_gmap {

using GMap3d::CDart;
using GMap3d::CGMapVertex;

// A refusal of the native G-map layer. It is a user-level error (the loop
// reports it and goes on) with a type of its own, so that the patch
// engine's matcher of quasi-manifolds can catch the layer's refusals alone.
struct LayerError : Global::Erreur {
    using Global::Erreur::Erreur;
};
[[noreturn]] void fail(std::string text);

// The record behind every gmap handle.
struct SGMapVertex {
    std::unique_ptr<CGMapVertex> gmap;
    // The frozen flag: set when a quasi-manifold is built on the map, never
    // cleared.
    bool qmfied = false;
    // The direct-information slots of the normal forms, per dimension 0..3.
    int DI_Norm[4] = {-1, -1, -1, -1};
    // Whether the slots hold the normal forms of the map as it is.
    bool norms_valid = false;
    // Creation order of maps: the order and hash of map handles.
    std::uint64_t serial = 0;

    // The number of changes so far, so that a caller can tell that nothing
    // but its own calls changed the map in between.
    std::uint64_t changes = 0;
    // The number of changes so far that may change what a walk from a dart
    // meets: links made or cut at darts that were there before, and darts
    // removed.  New darts linked only to one another (grew) are met by no
    // walk from an older dart, and no walk reads embeddings, marks or
    // direct information; the normal forms, each cell's oldest dart, stay
    // as they were while the cells' darts do.
    std::uint64_t relinks = 0;

    CGMapVertex& map() const { return *gmap; }
    // Every change of darts or links goes through here or through grew.
    void changed() {
        grew();
        ++relinks;
    }
    // Darts added, linked to none but each other.
    void grew() {
        norms_valid = false;
        ++changes;
    }
};

// The orbit of a cell of dimension -1 (the dart alone: the null cell) to 4
// (the connected component).
GMap3d::TOrbit cell_orbit(int dim);

// ---- Maps ----

SGMapVertex* createGmap();
void deleteGmap(SGMapVertex* g);
// The maps created and not deleted yet.
long live_maps();
SGMapVertex* copyGmap(SGMapVertex& s);
// Copies the darts of s that do not carry mark m into d; answers the slot
// of s, left reserved, that holds each copied dart's copy.
int copy_notmarked_dart(SGMapVertex& s, SGMapVertex& d, int m);

// ---- Normal forms and freezing ----

CDart* minDart(const CGMapVertex& map, CDart* d, int dim);
// Names d the normal form of every dart of its dim-cell and marks them with
// mark, which none of them may carry yet.
void normDart(SGMapVertex& g, CDart* d, int dim, int mark);
void normAll(SGMapVertex& g);
// A link asked between two darts of a list: their positions in it and the
// involution.
struct MadeLink {
    std::uint32_t a, b;
    int i;
};
// Links darts just made, each the owner of its own vertex and of nothing
// else, by `links` in order, as dartSew would one link at a time on a map
// whose only embeddings are vertices: a link between two free darts joins
// their vertex orbits, the vertex of the second's orbit held, the first's
// dropped.  The links between darts not both free are left out; answers
// those made.  The orbits are followed by joining the darts of each link,
// without a walk of the map.  Answers nothing and links nothing when the
// map or a dart is not as said.  With bare_at, the darts hold nothing yet,
// as if each held a vertex there: each orbit's holder gets it at the end.
std::optional<std::vector<MadeLink>> sewMade(SGMapVertex& g, const std::vector<CDart*>& made,
                                             const std::vector<MadeLink>& links,
                                             const GMap3d::CVertex* bare_at = nullptr);
// The normal forms, as normAll sets them, of a map whose forms were valid
// before the darts of `made` were added to it in that order, linked to no
// dart but one another, by the links `links` only: the cells are walked
// over these darts alone, without marks, when the involutions two apart
// commute on them (the walks of edges and faces rely on it); otherwise,
// or when the links are not the darts' own, the map is normed whole.
void normMade(SGMapVertex& g, const std::vector<CDart*>& made, const std::vector<MadeLink>& links);
void normOrbit(SGMapVertex& g, CDart* d, GMap3d::TOrbit orbit);
// dim must be 0..3.
CDart* normalForm(SGMapVertex& g, CDart* d, int dim);
void qmfy(SGMapVertex& g);
int isFrozen(const SGMapVertex& g);
// 0 when c2 lies in the dim-cell of c1 (dim -1 .. 4), else -1 or 1 as c1
// is older or newer than c2 (a null dart is older than every dart).
int compareNcells(SGMapVertex& g, CDart* c1, CDart* c2, int dim);

// ---- Darts, cells and shapes ----

CDart* newDart(SGMapVertex& g, float x, float y, float z);
CDart* copyDart(SGMapVertex& g, CDart* d);
// dim 0..3; null for any other dimension.
CDart* new_ncell(SGMapVertex& g, int dim);
CDart* new_ncell_polygon(SGMapVertex& g, int n);
CDart* new_ncell_square(SGMapVertex& g, int ax, int ay, int mesh_dim);
void new_ncell_sphere(SGMapVertex& g, int meridians, int parallels, CDart** south, CDart** north);
CDart* new_ncell_polyline(SGMapVertex& g, int n);
void glue2FacesBy4Verteces(SGMapVertex& g, CDart* c1, CDart* c2, CDart* p1, CDart* p2, CDart* q1,
                           CDart* q2);
// The name of the surface of the volume of d, in Latin-1.
std::string getSurfaceName(SGMapVertex& g, CDart* d);

// ---- Insertion, creation and removal ----

CDart* insert_vertex(SGMapVertex& g, CDart* e, CDart** e1, CDart** e2);
bool commonPCellOf2NCells(SGMapVertex& g, int n, int p, CDart* c1, CDart* c2, CDart** cp1, CDart** cp2);
CDart* insert_edge(SGMapVertex& g, CDart* vv1, CDart* vv2, CDart** f1, CDart** f2);
CDart* sharedDart(SGMapVertex& g, CDart* vol, int p, CDart* ed, int n);
// et is rewritten with the darts the insertion used.
CDart* insert_face(SGMapVertex& g, CDart* vol, std::vector<CDart*>& et, CDart** rv1, CDart** rv2);
CDart* create_edge(SGMapVertex& g, CDart* x, CDart* y);
// A corner of the face to be made: a ends the side that arrives, b starts
// the side that leaves.
struct VertexPair {
    CDart* a;
    CDart* b;
};
// pairs is rewritten with the darts the face uses.
CDart* create_face(SGMapVertex& g, std::vector<VertexPair>& pairs);
CDart* double_face(SGMapVertex& g, CDart* f);
// Unfinished in the design: checks its arguments, duplicates the faces that
// are already sewn and builds nothing; answers null.
CDart* create_volume(SGMapVertex& g, std::vector<CDart*>& faces, const std::vector<std::vector<CDart*>>& groups);
// A dart of the merged (dim+1)-cell that was not on the removed cell, or null.
CDart* basic_remove(SGMapVertex& g, CDart* c, int dim);
// The (dim-1)-cells left where the cell was: a neighbour's dart where the
// cell was sewn, the cell's own (detached) dart where it was free.
std::vector<CDart*> basic_delete(SGMapVertex& g, CDart* c, int dim);

// ---- Moka files ----

// Saves the whole map in the ascii variant, through a temporary file renamed
// over the target, so that a failed save leaves an existing file intact.
void saveMoka(SGMapVertex& g, const std::string& file);
// Adds the darts of an ascii Moka file; answers one dart per new volume, in
// the map's list order. A file that cannot be read, is not a Moka file or is
// damaged adds nothing and raises LayerError naming the file.
std::vector<CDart*> loadMoka(SGMapVertex& g, const std::string& file);
// The two halves of loadMoka: the bytes of the file, read with the
// interpreter lock released (the file may be a FIFO or slow), and the
// darts those bytes describe, added to the map under the lock.
std::string readMoka(const std::string& file);
std::vector<CDart*> loadMokaText(SGMapVertex& g, const std::string& file, std::string text);

// Installs the kernel's assertion handler of the interpreter: a kernel
// precondition that no check here caught is reported as an internal error
// instead of ending the process.
void init();

}  // namespace Stub_gmap

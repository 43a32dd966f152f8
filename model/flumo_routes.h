// Route support: the components behind the edge ids of a route through the route graph, and where two
// components of a route meet.
#pragma once

#include <string>
#include <vector>

class flumo_component;
class flumo_model;

// The components of the model whose complete names the ids are, in the ids' order; every other id (the
// extra legs of components with three or four connection points) is dropped. The pointers point into the
// model's component maps.
std::vector<flumo_component*> route_names_to_components(const std::vector<std::string>& ids, flumo_model& model);

// The first connection point of a, counting from 1, whose node has the complete name of a node connected
// to b; -1 when a and b share no node.
int find_shared_connect_point(const flumo_component& a, const flumo_component& b);

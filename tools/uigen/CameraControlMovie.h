#pragma once
#include <string>

// The camera control's movie: the input holder over the whole stage and the hidden buttons the
// camera, modifier and hot-slot keys trigger.
std::string cameraControlMovie();

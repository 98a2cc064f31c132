// A function the page's script gives the module (its "potamop" imports).
#pragma once

#define POTAMOP_IMPORT(name) __attribute__((import_module("potamop"), import_name(#name)))

#pragma once

// The record types that the mapper keeps in tables; each one's table is
// declared beside its server-side operations.

namespace models {
struct Organization;
struct Site;
struct Area;
struct Network;
struct Node;
struct User;
struct Group;
struct GroupPermission;
} // namespace models

namespace db {

template <class R>
class TableSchema;
template <class R>
const TableSchema<R>& tableOf();

template <> const TableSchema<models::Organization>& tableOf<models::Organization>();
template <> const TableSchema<models::Site>& tableOf<models::Site>();
template <> const TableSchema<models::Area>& tableOf<models::Area>();
template <> const TableSchema<models::Network>& tableOf<models::Network>();
template <> const TableSchema<models::Node>& tableOf<models::Node>();
template <> const TableSchema<models::User>& tableOf<models::User>();
template <> const TableSchema<models::Group>& tableOf<models::Group>();
template <> const TableSchema<models::GroupPermission>& tableOf<models::GroupPermission>();

} // namespace db

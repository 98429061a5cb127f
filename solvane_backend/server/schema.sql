-- Relational tables of the backend records (PostgreSQL 15 with ltree).
-- Column names are the records' column names; ids are bigserial keys.

CREATE TABLE organizations (
  id bigserial PRIMARY KEY,
  name text NOT NULL DEFAULT '',
  short_name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sites (
  id bigserial PRIMARY KEY,
  organization_id bigint REFERENCES organizations(id),
  name text NOT NULL DEFAULT '',
  address text NOT NULL DEFAULT '',
  tz_location text NOT NULL DEFAULT '',
  lat double precision NOT NULL DEFAULT 0,
  long double precision NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE areas (
  id bigserial PRIMARY KEY,
  site_id bigint REFERENCES sites(id),
  name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE networks (
  id bigserial PRIMARY KEY,
  area_id bigint REFERENCES areas(id),
  name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE nodes (
  id bigserial PRIMARY KEY,
  network_id bigint REFERENCES networks(id),
  product_code bigint NOT NULL DEFAULT 0,
  node_type bigint NOT NULL DEFAULT 0,
  sn bigint NOT NULL DEFAULT 0,
  name text NOT NULL DEFAULT '',
  attributes jsonb NOT NULL DEFAULT '{}',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE users (
  id bigserial PRIMARY KEY,
  organization_id bigint REFERENCES organizations(id),
  name text NOT NULL DEFAULT '',
  email text NOT NULL DEFAULT '',
  superuser boolean NOT NULL DEFAULT false,
  org_admin boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE groups (
  id bigserial PRIMARY KEY,
  parent_id bigint REFERENCES groups(id),
  parent_path ltree NOT NULL,
  name text NOT NULL DEFAULT '',
  site_id bigint REFERENCES sites(id),
  node_id bigint REFERENCES nodes(id),
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX groups_parent_path ON groups USING gist (parent_path);
CREATE INDEX groups_parent_id ON groups (parent_id);

CREATE TABLE group_permissions (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  user_id bigint NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  permit_control boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_permissions_group_user ON group_permissions (group_id, user_id);

CREATE TABLE group_settings (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  active_level bigint NOT NULL DEFAULT 0,
  vacancy_enabled boolean NOT NULL DEFAULT false,
  inactive_level bigint NOT NULL DEFAULT 0,
  vacancy_delay_sec bigint NOT NULL DEFAULT 0,
  dh_enabled boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_settings_group ON group_settings (group_id);

CREATE TABLE group_setback_settings (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  enabled boolean NOT NULL DEFAULT false,
  active_level bigint NOT NULL DEFAULT 0,
  vacancy_enabled boolean NOT NULL DEFAULT false,
  inactive_level bigint NOT NULL DEFAULT 0,
  vacancy_delay_sec bigint NOT NULL DEFAULT 0,
  dh_enabled boolean NOT NULL DEFAULT false,
  mode bigint NOT NULL DEFAULT 0,
  delay_sec bigint NOT NULL DEFAULT 0,
  cancel_count bigint NOT NULL DEFAULT 0,
  repeat_weekdays bigint NOT NULL DEFAULT 0,
  schedule_type bigint NOT NULL DEFAULT 0,
  on_at_sunset boolean NOT NULL DEFAULT false,
  on_at_offset bigint NOT NULL DEFAULT 0,
  off_at_sunset boolean NOT NULL DEFAULT false,
  off_at_offset bigint NOT NULL DEFAULT 0,
  on_at_hour bigint NOT NULL DEFAULT 0,
  on_at_minute bigint NOT NULL DEFAULT 0,
  on_for_duration_sec bigint NOT NULL DEFAULT 0,
  off_at_hour bigint NOT NULL DEFAULT 0,
  off_at_minute bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_setback_settings_group ON group_setback_settings (group_id);

CREATE TABLE group_overrides (
  id bigserial PRIMARY KEY,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  level bigint NOT NULL DEFAULT 0,
  started_at timestamptz NOT NULL DEFAULT now(),
  timeout_sec bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_overrides_group ON group_overrides (group_id);

CREATE TABLE scenes (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id) ON DELETE CASCADE,
  name text NOT NULL DEFAULT '',
  vacancy_enabled boolean NOT NULL DEFAULT false,
  vacancy_timeout_sec bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE group_scene_settings (
  id bigserial PRIMARY KEY,
  scene_id bigint REFERENCES scenes(id) ON DELETE CASCADE,
  group_id bigint NOT NULL REFERENCES groups(id) ON DELETE CASCADE,
  level bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX group_scene_settings_scene_group ON group_scene_settings (scene_id, group_id);

CREATE TABLE keypads (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  node_id bigint REFERENCES nodes(id),
  name text NOT NULL DEFAULT '',
  button_count bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE keypad_buttons (
  id bigserial PRIMARY KEY,
  keypad_id bigint REFERENCES keypads(id) ON DELETE CASCADE,
  scene_id bigint REFERENCES scenes(id),
  button_number bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE dali_ballasts (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  node_id bigint REFERENCES nodes(id),
  device_uuid text NOT NULL DEFAULT '',
  driver_input_power double precision NOT NULL DEFAULT 0,
  driver_operation_time numeric(20) NOT NULL DEFAULT 0,
  driver_energy_consumption double precision NOT NULL DEFAULT 0,
  maximum_input_power double precision NOT NULL DEFAULT 0,
  lamp_operation_time numeric(20) NOT NULL DEFAULT 0,
  expected_lifetime_ballast numeric(20) NOT NULL DEFAULT 0,
  error_lamp boolean NOT NULL DEFAULT false,
  error_overall boolean NOT NULL DEFAULT false,
  driver_temperature bigint NOT NULL DEFAULT 0,
  zone_title text NOT NULL DEFAULT '',
  group_title text NOT NULL DEFAULT '',
  light_level bigint NOT NULL DEFAULT 0,
  device_address text NOT NULL DEFAULT '',
  gtin text NOT NULL DEFAULT '',
  colour_temperature bigint NOT NULL DEFAULT 0,
  cri bigint NOT NULL DEFAULT 0,
  dali_serial text NOT NULL DEFAULT '',
  title text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE battery_backup_configs (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  battery_type smallint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE battery_backup_tests (
  id bigserial PRIMARY KEY,
  group_id bigint REFERENCES groups(id),
  test_type smallint NOT NULL DEFAULT 0,
  status smallint NOT NULL DEFAULT 0,
  started_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE battery_backup_node_tests (
  id bigserial PRIMARY KEY,
  battery_backup_test_id bigint REFERENCES battery_backup_tests(id) ON DELETE CASCADE,
  node_id bigint REFERENCES nodes(id),
  status smallint NOT NULL DEFAULT 0,
  test_duration_sec bigint,
  expected_duration_sec bigint NOT NULL DEFAULT 0,
  started_at timestamptz
);

CREATE TABLE modbus_generics (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  serial_string text NOT NULL DEFAULT '',
  modbus_address bigint NOT NULL DEFAULT 0,
  num_channels bigint NOT NULL DEFAULT 0,
  channel_enabled boolean[],
  channel_register integer[],
  channel_width_words integer[],
  channel_data_type integer[],
  channel_data_order integer[],
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE modbus_power_meters (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  serial_string text NOT NULL DEFAULT '',
  device_type bigint NOT NULL DEFAULT 0,
  modbus_address bigint NOT NULL DEFAULT 0,
  ct_size double precision NOT NULL DEFAULT 0,
  num_phases bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE modbus_pulse_counters (
  id bigserial PRIMARY KEY,
  node_id bigint REFERENCES nodes(id),
  serial_string text NOT NULL DEFAULT '',
  device_type bigint NOT NULL DEFAULT 0,
  modbus_address bigint NOT NULL DEFAULT 0,
  num_channels bigint NOT NULL DEFAULT 0,
  channel_width_bits bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

-- A sensor stands for a node, or a Modbus device, through device_id.
CREATE TABLE sensors (
  id bigserial PRIMARY KEY,
  name text NOT NULL DEFAULT '',
  site_id bigint REFERENCES sites(id),
  node_id bigint REFERENCES nodes(id),
  device_type bigint NOT NULL DEFAULT 0,
  device_id bigint,
  pos_x double precision NOT NULL DEFAULT 0,
  pos_y double precision NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE node_power_values (
  id bigserial PRIMARY KEY,
  node_id bigint UNIQUE REFERENCES nodes(id) ON DELETE CASCADE,
  mindim bigint NOT NULL DEFAULT 0,
  power_at_0 double precision NOT NULL DEFAULT 0,
  power_at_1 double precision NOT NULL DEFAULT 0,
  power_at_100 double precision NOT NULL DEFAULT 0
);

CREATE TABLE product_power_values (
  id bigserial PRIMARY KEY,
  product_code bigint NOT NULL UNIQUE,
  product_name text NOT NULL DEFAULT '',
  product_type text NOT NULL DEFAULT '',
  mindim bigint NOT NULL DEFAULT 0,
  power_at_0 double precision NOT NULL DEFAULT 0,
  power_at_1 double precision NOT NULL DEFAULT 0,
  power_at_100 double precision NOT NULL DEFAULT 0
);

CREATE TABLE data_sources (
  id bigserial PRIMARY KEY,
  site_id bigint REFERENCES sites(id),
  node_id bigint REFERENCES nodes(id),
  sensor_id bigint REFERENCES sensors(id),
  device_type bigint NOT NULL DEFAULT 0,
  device_channel bigint NOT NULL DEFAULT 0,
  data_type bigint NOT NULL DEFAULT 0,
  convert_gain double precision NOT NULL DEFAULT 0,
  convert_offset double precision NOT NULL DEFAULT 0,
  units text NOT NULL DEFAULT '',
  name text NOT NULL DEFAULT '',
  pos_x double precision NOT NULL DEFAULT 0,
  pos_y double precision NOT NULL DEFAULT 0,
  min_val double precision NOT NULL DEFAULT 0,
  max_val double precision NOT NULL DEFAULT 0,
  active boolean NOT NULL DEFAULT false,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE tags (
  id bigserial PRIMARY KEY,
  site_id bigint REFERENCES sites(id),
  name text NOT NULL DEFAULT '',
  baseline_lighting_power double precision NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE tags_nodes (
  tag_id bigint NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  node_id bigint NOT NULL REFERENCES nodes(id) ON DELETE CASCADE,
  PRIMARY KEY (tag_id, node_id)
);

CREATE TABLE tags_data_sources (
  tag_id bigint NOT NULL REFERENCES tags(id) ON DELETE CASCADE,
  data_source_id bigint NOT NULL REFERENCES data_sources(id) ON DELETE CASCADE,
  PRIMARY KEY (tag_id, data_source_id)
);

CREATE TABLE beacon_groups (
  id bigserial PRIMARY KEY,
  site_id bigint REFERENCES sites(id),
  name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE beacons (
  id bigserial PRIMARY KEY,
  site_id bigint REFERENCES sites(id),
  beacon_group_id bigint REFERENCES beacon_groups(id) ON DELETE SET NULL,
  name text NOT NULL DEFAULT '',
  description text NOT NULL DEFAULT '',
  eddystone_instance_id bigint NOT NULL DEFAULT 0,
  beacon_type bigint NOT NULL DEFAULT 0,
  enabled boolean NOT NULL DEFAULT false,
  vendor_id text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE beacon_tags (
  id bigserial PRIMARY KEY,
  site_id bigint REFERENCES sites(id),
  name text NOT NULL DEFAULT '',
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE beacon_tags_beacons (
  beacon_tag_id bigint NOT NULL REFERENCES beacon_tags(id) ON DELETE CASCADE,
  beacon_id bigint NOT NULL REFERENCES beacons(id) ON DELETE CASCADE,
  PRIMARY KEY (beacon_tag_id, beacon_id)
);

-- The geofence lives in the geofencing service: geofence_id is its id number.
CREATE TABLE occupancy_alarms (
  id bigserial PRIMARY KEY,
  geofence_id bigint,
  enabled boolean NOT NULL DEFAULT false,
  node_active_count bigint NOT NULL DEFAULT 0,
  threshold_count bigint NOT NULL DEFAULT 0,
  schedule jsonb,
  mode bigint NOT NULL DEFAULT 0,
  delay_sec bigint NOT NULL DEFAULT 0,
  cancel_count bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE occupancy_alarm_incidents (
  id bigserial PRIMARY KEY,
  occupancy_alarm_id bigint REFERENCES occupancy_alarms(id) ON DELETE CASCADE,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sensor_data_alarms (
  id bigserial PRIMARY KEY,
  data_source_id bigint REFERENCES data_sources(id) ON DELETE CASCADE,
  threshold_value double precision NOT NULL DEFAULT 0,
  hysteresis_gap double precision NOT NULL DEFAULT 0,
  comparison bigint NOT NULL DEFAULT 0,
  severity bigint NOT NULL DEFAULT 0,
  enabled boolean NOT NULL DEFAULT false,
  interval_size text NOT NULL DEFAULT '',
  interval_type bigint NOT NULL DEFAULT 0,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sensor_data_alarm_incidents (
  id bigserial PRIMARY KEY,
  sensor_data_alarm_id bigint REFERENCES sensor_data_alarms(id) ON DELETE CASCADE,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sensor_data_alarm_subscriptions (
  id bigserial PRIMARY KEY,
  sensor_data_alarm_id bigint REFERENCES sensor_data_alarms(id) ON DELETE CASCADE,
  user_id bigint REFERENCES users(id) ON DELETE CASCADE,
  occupancy_alarm_id bigint REFERENCES occupancy_alarms(id) ON DELETE CASCADE,
  geofence_alarm_id bigint,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sensor_data_alarm_events (
  id bigserial PRIMARY KEY,
  sensor_data_alarm_incident_id bigint,
  occupancy_alarm_incident_id bigint REFERENCES occupancy_alarm_incidents(id) ON DELETE CASCADE,
  sensor_data_id bigint,
  beacon_id bigint REFERENCES beacons(id) ON DELETE SET NULL,
  geofence_alarm_incident_id bigint,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sensor_data_alarm_notifications (
  id bigserial PRIMARY KEY,
  sensor_data_alarm_incident_id bigint,
  occupancy_alarm_incident_id bigint REFERENCES occupancy_alarm_incidents(id) ON DELETE CASCADE,
  user_id bigint REFERENCES users(id) ON DELETE SET NULL,
  geofence_alarm_incident_id bigint,
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE sensor_data_alarm_annotations (
  id bigserial PRIMARY KEY,
  sensor_data_alarm_incident_id bigint,
  occupancy_alarm_incident_id bigint REFERENCES occupancy_alarm_incidents(id) ON DELETE CASCADE,
  user_id bigint REFERENCES users(id) ON DELETE SET NULL,
  geofence_alarm_incident_id bigint,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

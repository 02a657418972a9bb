//Maya ASCII 2019 scene
//Name: hostRig.ma
//Last modified: Tue, Apr 21, 2020 06:44:58 PM
//Codeset: 1252
file -rdi 1 -ns "prop" -rfn "propRN" -op "v=0;" -typ "mayaAscii" "/projects/props/sword.ma";
file -r -ns "prop" -dr 1 -rfn "propRN" -op "v=0;" -typ "mayaAscii" "/projects/props/sword.ma";
requires maya "2019";
requires -nodeType "stereoRigTransform" -nodeType "stereoRigCamera" "stereoCamera" "10.0";
requires -nodeType "aiOptions" -nodeType "simpleSelector" -dataType "aiOptionsData" "mtoa" "3.1.2";
currentUnit -l centimeter -a degree -t film;
fileInfo "application" "maya";
fileInfo "product" "Maya 2019";
fileInfo "version" "2019";
fileInfo "license" "student";
dataStructure -fmt "raw" -as "name=faceConnectMarkerStructure:bool=faceConnectMarker:string[200]=faceConnectOutputGroups";
createNode transform -s -n "persp";
	rename -uid "08764D09-44A8-7040-7163-AEB5C9A5C46B";
	setAttr ".v" no;
	setAttr ".t" -type "double3" 28 21 28 ;
	setAttr ".r" -type "double3" -27.938352729602379 44.999999999999972 -5.172681101354183e-14 ;
createNode camera -s -n "perspShape" -p "persp";
	rename -uid "D5A7C8F0-4C4B-9B1E-2F6B-9A8AB2B2C0A1";
	setAttr -k off ".v" no;
	setAttr ".fl" 34.999999999999993;
	setAttr ".coi" 44.82186966202994;
	setAttr ".imn" -type "string" "persp";
	setAttr ".den" -type "string" "persp_depth";
	setAttr ".man" -type "string" "persp_mask";
	setAttr ".hc" -type "string" "viewSet -p %camera";
createNode stereoRigTransform -n "stereoCamera";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000001";
	setAttr ".ilt" yes;
createNode stereoRigCamera -n "stereoCameraCenterCamShape" -p "stereoCamera";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000002";
	setAttr -k off ".v";
	setAttr ".rnd" no;
	setAttr ".coi" 44.82186966202994;
createNode transform -n "rig";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000003";
createNode joint -n "shoulder" -p "rig";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000004";
	addAttr -ci true -sn "liw" -ln "lockInfluenceWeights" -min 0 -max 1 -at "bool";
	setAttr ".uoc" 1;
	setAttr ".mnrl" -type "double3" -360 -360 -360 ;
	setAttr ".mxrl" -type "double3" 360 360 360 ;
	setAttr ".jo" -type "double3" 0 0 -90 ;
	setAttr ".bps" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;
	setAttr ".radi" 0.5;
createNode joint -n "elbow" -p "|rig|shoulder";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000005";
	addAttr -ci true -sn "liw" -ln "lockInfluenceWeights" -min 0 -max 1 -at "bool";
	setAttr ".t" -type "double3" 2 0 0 ;
	setAttr ".radi" 0.5;
createNode orientConstraint -n "elbow_orientConstraint1" -p "elbow";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000006";
	addAttr -dcb 0 -ci true -k true -sn "w0" -ln "shoulderW0" -dv 1 -min 0 -at "double";
	setAttr -k on ".nds";
	setAttr -k off ".v";
	setAttr ".erp" yes;
	setAttr -k on ".w0";
createNode nurbsCurve -n "rigCtrlShape" -p "rig";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000007";
	setAttr -k off ".v";
	setAttr ".cc" -type "nurbsCurve" 
		1 2 0 no 3
		3 0 1 2
		3
		0 0 0
		1 0 0
		2 0 0
		;
createNode transform -n "arm";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000008";
	instanceable -a 0;
createNode mesh -n "armShape" -p "arm";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000009";
	setAttr -k off ".v";
	setAttr -s 4 ".iog[0].og";
	setAttr ".vir" yes;
	setAttr ".vif" yes;
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr ".cuvs" -type "string" "map1";
	setAttr ".dcc" -type "string" "Ambient+Diffuse";
createNode mesh -n "armShapeOrig" -p "arm";
	rename -uid "1A2B3C4D-0000-0000-0000-00000000000A";
	setAttr -k off ".v";
	setAttr ".io" yes;
	setAttr ".uvst[0].uvsn" -type "string" "map1";
	setAttr -s 6 ".uvst[0].uvsp[0:5]" -type "float2" 0 0 0.5 0 1 0 0 1 0.5 1 1 1;
	setAttr ".cuvs" -type "string" "map1";
	setAttr ".dcc" -type "string" "Ambient+Diffuse";
	setAttr -s 6 ".vt[0:3]"  0 0 1 2 0 1 4 0 1 0 0 -1;
	setAttr ".vt[4:5]"  2 0 -1
		 4 0 -1;
	setAttr -s 7 ".ed[0:6]"  0 1 0 1 2 0 3 4 0 4 5 0 0 3 0 1 4 1 2 5 0;
	setAttr -s 2 -ch 8 ".fc[0:1]" -type "polyFaces" 
		f 4 0 5 -3 -5
		mu 0 4 0 1 4 3
		f 4 1 6 -4 -6
		mu 0 4 1 2 5 4;
	setAttr ".pt[4]" -type "float3" 0 0.25 0 ;
createNode skinCluster -n "skinCluster1";
	rename -uid "1A2B3C4D-0000-0000-0000-00000000000B";
	setAttr -s 6 ".wl";
	setAttr ".wl[0:3].w"
		1 0 1
		2 0 0.5 1 0.5
		1 1 1
		1 0 1;
	setAttr -s 2 ".wl[4].w[0:1]"  0.25 0.75;
	setAttr ".wl[5].w[1]"  1;
	setAttr -s 2 ".pm";
	setAttr ".pm[0]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;
	setAttr ".pm[1]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 -2 0 0 1;
	setAttr ".gm" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;
	setAttr -s 2 ".ma";
	setAttr -s 2 ".dpf[0:1]"  4 4;
	setAttr ".mi" 4;
	setAttr ".ucm" yes;
createNode tweak -n "tweak1";
	rename -uid "1A2B3C4D-0000-0000-0000-00000000000C";
createNode objectSet -n "skinCluster1Set";
	rename -uid "1A2B3C4D-0000-0000-0000-00000000000D";
	setAttr ".ihi" 0;
	setAttr ".vo" yes;
createNode groupId -n "skinCluster1GroupId";
	rename -uid "1A2B3C4D-0000-0000-0000-00000000000E";
	setAttr ".ihi" 0;
createNode groupParts -n "skinCluster1GroupParts";
	rename -uid "1A2B3C4D-0000-0000-0000-00000000000F";
	setAttr ".ihi" 0;
	setAttr ".ic" -type "componentList" 1 "vtx[*]";
createNode dagPose -n "bindPose1";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000010";
	setAttr -s 2 ".wm";
	setAttr -s 2 ".xm";
	setAttr ".xm[0]" -type "matrix" "xform" 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
		 0 0 -0.70710678118654746 0.70710678118654768 1 1 1 yes;
	setAttr ".xm[1]" -type "matrix" "xform" 1 1 1 0 0 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0
		 0 0 0 1 1 1 1 yes;
	setAttr -s 2 ".m";
	setAttr -s 2 ".p";
	setAttr ".bp" yes;
createNode reference -n "propRN";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000016";
	setAttr -s 2 ".phl";
	setAttr ".phl[1]" 0;
	setAttr ".phl[2]" 0;
	setAttr ".ed" -type "dataReferenceEdits" 
		"propRN"
		"propRN" 0;
	lockNode -l 1 ;
createNode lambert -n "armMaterial";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000011";
	setAttr ".c" -type "float3" 0.80000001 0.2 0.2 ;
createNode shadingEngine -n "armSG";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000012";
	setAttr ".ihi" 0;
	setAttr ".ro" yes;
createNode materialInfo -n "materialInfo1";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000013";
createNode simpleSelector -n "selector1";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000014";
	setAttr ".rule" -type "string" "*";
createNode lightLinker -s -n "lightLinker1";
	rename -uid "1A2B3C4D-0000-0000-0000-000000000015";
	setAttr -s 3 ".lnk";
	setAttr -s 3 ".slnk";
	lockNode -l 0 -lu 1;
select -ne :time1;
	setAttr ".o" 1;
	setAttr ".unw" 1;
select -ne :hardwareRenderingGlobals;
	setAttr ".otfna" -type "stringArray" 2 "NURBS Curves" "NURBS Surfaces"  ;
	setAttr ".fprt" yes;
select -ne :renderPartition;
	setAttr -s 3 ".st";
select -ne :initialShadingGroup;
	setAttr -s 2 ".dsm";
	setAttr ".ro" yes;
connectAttr "shoulder.s" "elbow.is";
connectAttr "elbow.pim" "elbow_orientConstraint1.cpim";
connectAttr "elbow.ro" "elbow_orientConstraint1.cro";
connectAttr "elbow_orientConstraint1.crx" "elbow.rx";
connectAttr "shoulder.wm" "skinCluster1.ma[0]";
connectAttr "|rig|shoulder|elbow.wm" "skinCluster1.ma[1]";
connectAttr "shoulder.liw" "skinCluster1.lw[0]";
connectAttr "elbow.liw" "skinCluster1.lw[1]";
connectAttr "skinCluster1GroupParts.og" "skinCluster1.ip[0].ig";
connectAttr "skinCluster1GroupId.id" "skinCluster1.ip[0].gi";
connectAttr "bindPose1.msg" "skinCluster1.bp";
connectAttr "armShapeOrig.w" "tweak1.ip[0].ig";
connectAttr "tweak1.og[0]" "skinCluster1GroupParts.ig";
connectAttr "skinCluster1.og[0]" "armShape.i";
connectAttr "skinCluster1GroupId.msg" "skinCluster1Set.gn" -na;
connectAttr "skinCluster1.msg" "skinCluster1Set.ub[0]";
connectAttr "shoulder.msg" "bindPose1.m[0]";
connectAttr "elbow.msg" "bindPose1.m[1]";
connectAttr "armMaterial.oc" "armSG.ss";
connectAttr "armShape.iog" "armSG.dsm" -na;
connectAttr "armSG.msg" "materialInfo1.sg";
relationship "link" ":lightLinker1" ":initialShadingGroup.message" ":defaultLightSet.message";
relationship "link" ":lightLinker1" "armSG.message" ":defaultLightSet.message";
relationship "shadowLink" ":lightLinker1" "armSG.message" ":defaultLightSet.message";
connectAttr "armSG.pa" ":renderPartition.st" -na;
connectAttr "armMaterial.msg" ":defaultShaderList1.s" -na;
connectAttr "stereoCamera.msg" "stereoCameraCenterCamShape.rig";
// End of hostRig.ma

//Maya ASCII 2019 scene
requires maya "2019";
requires -nodeType "vlm2SkinLayerData" -dataType "vlm2SkinLayerDataStorage" "velmora2" "2.0.0";
currentUnit -l centimeter -a degree -t film;
createNode transform -s -n "top";
	setAttr -k on ".v" no;
	setAttr -l on ".t" -type "double3" 1 \
		2 3;
createNode joint -n "j" -p "top";
	setAttr ".r" -type "double3" 0 0 90;
createNode skinCluster -n "sc";
	setAttr -s 3 ".wl";
	setAttr ".wl[2].w[1]" 0.25;
	setAttr ".wl[2].w[0]" 0.75;
	setAttr ".pm[0]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1;
select -ne "top";
connectAttr -f "j.wm[0]" "sc.ma[0]";
// End of forms.ma
